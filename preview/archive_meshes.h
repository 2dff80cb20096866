// The meshes of an archive for the preview, as meshpull's scan lists them:
// their names and placement offsets at once, each one's geometry when the
// preview first draws it.
#pragma once

#include <string>
#include <vector>

#include "archive/geometry_chunk.h"
#include "model/mesh_list.h"
#include "preview/preview_form.h"

namespace preview {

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
