#include "meshswap/obj_preview.h"

namespace {

// (x, z, y) stored -> (x, y, z).
render::Vec3 ToolOrder(const StoredTriple& t) { return render::Vec3{t[0], t[2], t[1]}; }

}  // namespace

render::Mesh PreviewOfModel(const ObjTables& tables) {
  render::Mesh mesh;
  const std::size_t faces = tables.FaceTable.size();
  mesh.positions.reserve(3 * faces);
  mesh.normals.reserve(3 * faces);
  mesh.triangles.reserve(faces);
  for (const ObjFace& face : tables.FaceTable) {
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (int k = 0; k < 3; ++k) {
      mesh.positions.push_back(ToolOrder(tables.VertexTable[static_cast<std::size_t>(face.vertexIndex[k])]));
      mesh.normals.push_back(ToolOrder(tables.NormalTable[static_cast<std::size_t>(face.normalIndex[k])]));
    }
    mesh.triangles.push_back({first, first + 1, first + 2});
  }
  return mesh;
}
