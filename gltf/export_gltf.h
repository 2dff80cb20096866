// The glTF export: every mesh of the mesh table, in list order, as one node
// of a glTF 2.0 scene, binary (.glb) or text with a .bin beside it (.gltf).
//
// Node i is named by mesh i's name (GBK decoded to UTF-8); its translation is
// the mesh's offset (tool axis order, which is Y-up like glTF), so a
// modelling program shows each part at its place with its origin there; its
// extras keep the mesh number ("archiveMesh") and the name's bytes in
// hexadecimal ("archiveName"). Its mesh has one triangle primitive in the
// mesh's own coordinates:
//   POSITION          the archive's positions, bit for bit
//   NORMAL            the archive's normals, normalised (a zero one gets the
//                     normal of its face); left out when the mesh has no
//                     normal that is not zero
//   TEXCOORD_0        (u, 1 + w) of the stored (u, w): the OBJ export writes
//                     (u, -w) with v counted up from the image's bottom, glTF
//                     counts v down from its top, so both name one texel
//   _ARCHIVE_W        the stored w itself: 1 + w is rounded to single, so the
//                     reader takes w from here while TEXCOORD_0 still says
//                     1 + w (the texture coordinate was not edited)
//   _SMOOTHING_GROUP  the face's smoothing group, per vertex
//   indices           one glTF vertex per distinct (vertex, texture
//                     coordinate, smoothing group) of the faces, in the
//                     order the faces first use them
// A mesh without faces is a node without a mesh. The glTF vertices' count is
// what the summary calls vertices.
#pragma once

#include <span>
#include <string>

#include "gltf/gltf_file.h"
#include "meshpull/export_obj.h"
#include "model/mesh_list.h"
#include "platform/file.h"

namespace gltf {

// The document of the meshes, read from the open archive. Throws EDataError
// naming the mesh when its geometry cannot be read whole
// (model_msg::kMeshUnreadable), when a face names a vertex or texture
// coordinate that it does not have, and when a coordinate is not finite
// (gltf_msg::kNotFinite).
Document ArchiveDocument(File& archiveFile, std::span<const MeshEntry> meshes, const ExportEvents& events = {},
                         ExportSummary* summary = nullptr);

// The .bin beside a .gltf at outputPath: its name with ".gltf" (any case)
// replaced by ".bin", or ".bin" added.
std::string BinPathBeside(const std::string& outputPath);

// The whole export to a file, with ExportObjToFile's guarantees: an output
// that is the archive is refused first (meshpull_msg::kOutputIsArchive); no
// meshes, nothing written; the file replaces outputPath only when complete.
// A .gltf's .bin is written first, beside it, and refused as well when it is
// the archive.
ExportSummary ExportGltfToFile(const std::string& archivePath, std::span<const MeshEntry> meshes,
                               const std::string& outputPath, Container container, const ExportEvents& events = {});

}  // namespace gltf
