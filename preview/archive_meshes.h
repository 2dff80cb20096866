// The meshes of an archive as the renderer draws them, for the preview
// window and meshtool's pictures, as meshpull's scan lists them: their
// names and placement offsets at once, each one's geometry when it is first
// drawn. No window code: meshtool links it without the component layer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "archive/geometry_chunk.h"
#include "model/mesh_list.h"
#include "render/render.h"

namespace preview {

// One mesh as the preview shows it.
struct PreviewMesh {
  std::string name;     // GBK
  render::Vec3 offset;  // where the whole-archive view puts it
  // Filled by the loader before the mesh is first drawn.
  bool loaded = false;
  render::Mesh mesh;
  std::string problem;  // GBK: why its geometry cannot be shown; empty when it can
};

// Fills mesh.mesh (or mesh.problem) and sets mesh.loaded.
using MeshLoader = std::function<void(std::size_t index, PreviewMesh& mesh)>;

// One PreviewMesh per mesh, in list order, none loaded yet: the name and
// the offset (the mesh offset of the table, as the export's correction adds
// it).
std::vector<PreviewMesh> ArchivePreviewMeshes(const std::vector<MeshEntry>& meshes);

// Loads mesh i's geometry from the archive at archivePath (opened for each
// load, as a handler opens what it needs): a mesh whose geometry cannot be
// read, or an archive that cannot be opened, gets the reason as its problem.
MeshLoader ArchiveMeshLoader(std::string archivePath, std::vector<MeshEntry> meshes);

// A mesh's tables as the renderer takes them (tool axis order): positions,
// the normals when there is one per vertex, one triangle per face.
render::Mesh MeshFromGeometry(const archive::GeometryTables& tables);

}  // namespace preview
