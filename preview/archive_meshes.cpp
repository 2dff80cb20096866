/*
 * Turns an archive's mesh list into preview entries and supplies the function that later fills in
 * their geometry. ArchivePreviewMeshes copies names and offsets without opening the archive. The
 * function from ArchiveMeshLoader reads one mesh's tables on demand, passes them through
 * MeshFromGeometry and stores either the result or a problem text.
 */
#include "preview/archive_meshes.h"

#include "platform/exceptions.h"

namespace preview {

namespace {

render::Vec3 FromTriple(const archive::Triple& t) { return render::Vec3{t.x, t.y, t.z}; }

}  // namespace

std::vector<PreviewMesh> ArchivePreviewMeshes(const std::vector<MeshEntry>& meshes) {
  std::vector<PreviewMesh> shown;
  shown.reserve(meshes.size());
  for (const MeshEntry& entry : meshes) {
    PreviewMesh mesh;
    mesh.name = entry.name;
    mesh.offset = render::Vec3{entry.offsetX, entry.offsetY, entry.offsetZ};
    shown.push_back(std::move(mesh));
  }
  return shown;
}

render::Mesh MeshFromGeometry(const archive::GeometryTables& tables) {
  render::Mesh mesh;
  mesh.positions.reserve(tables.vertices.size());
  for (const archive::Triple& v : tables.vertices) mesh.positions.push_back(FromTriple(v));
  // Normals are taken only when they pair one to one with vertices: 8 vertices with 6 normals
  // leave mesh.normals empty.
  if (tables.normals.size() == tables.vertices.size()) {
    mesh.normals.reserve(tables.normals.size());
    for (const archive::Triple& n : tables.normals) mesh.normals.push_back(FromTriple(n));
  }
  mesh.triangles.reserve(tables.faces.size());
  for (const archive::GeometryFace& f : tables.faces)
    mesh.triangles.push_back({static_cast<std::uint32_t>(f.vertex1), static_cast<std::uint32_t>(f.vertex2),
                              static_cast<std::uint32_t>(f.vertex3)});
  return mesh;
}

MeshLoader ArchiveMeshLoader(std::string archivePath, std::vector<MeshEntry> meshes) {
  // The closure owns the path and the list, so it can outlive the caller's copies.
  return [path = std::move(archivePath), meshes = std::move(meshes)](std::size_t index, PreviewMesh& shown) {
    // Set before anything can fail, so an unreadable mesh also counts as loaded.
    shown.loaded = true;
    if (index >= meshes.size()) return;
    try {
      File file = archive::openArchive(path, File::Mode::Read);
      archive::GeometryTables tables;
      if (!archive::readMeshGeometry(file, meshes[index].geometryOffset, tables)) {
        shown.problem = Format(model_msg::kMeshUnreadable, meshes[index].name);
        return;
      }
      shown.mesh = MeshFromGeometry(tables);
    } catch (const Exception& e) {
      shown.problem = e.Message();
    }
  };
}

}  // namespace preview
