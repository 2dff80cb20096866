/*
 * Expands the face table into a render mesh without shared corners: triangle i owns entries 3i to
 * 3i + 2 of both positions and normals, which therefore stay the same length.
 */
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
      // A negative index becomes a huge size_t, so the single upper-bound test below catches it
      // too and yields a default Vec3.
      const auto v = static_cast<std::size_t>(face.vertexIndex[k]), n = static_cast<std::size_t>(face.normalIndex[k]);
      // A read that succeeded names only entries it holds.
      mesh.positions.push_back(v < tables.VertexTable.size() ? ToolOrder(tables.VertexTable[v]) : render::Vec3{});
      mesh.normals.push_back(n < tables.NormalTable.size() ? ToolOrder(tables.NormalTable[n]) : render::Vec3{});
    }
    mesh.triangles.push_back({first, first + 1, first + 2});
  }
  return mesh;
}
