// Putting meshes back from a glTF file: each node with a mesh into the
// archive mesh of its name (or the one node into a chosen mesh), every other
// chunk of the archive copied byte for byte, through the same run and rewrite
// as the OBJ route (RunSwap, RebuildMeshes).
//
// By name: a node's name (UTF-8) names the mesh whose name, decoded from
// GBK, is the same. A name that names no mesh may end in ".NNN" (three
// digits), as modelling programs name a copy or a second object of one name:
// without it the name counts when it then names exactly one mesh that no
// other node names. Meshes that share a name are told apart by the node's
// extras (archiveMesh, archiveName), which the export writes. Refused before
// anything is written, naming the nodes: a node that names no mesh (with the
// archive's names), a name shared by meshes that the extras do not tell
// apart, a mesh named by two nodes, a primitive that draws anything but
// triangles, a node rotated or scaled (its own transform or a parent's: the
// choice here is to refuse, not to bake, so that the positions stay the
// file's bits), a mesh beyond the limits of one archive mesh, a coordinate
// that is not finite. Nodes without a mesh are passed over.
//
// A mesh whose triangles (positions, and texture coordinates as the export
// writes them, in any order and from any corner) are bit for bit what the
// export wrote is copied byte for byte; any other is rebuilt from its node's
// primitives. A rebuilt mesh keeps, on every triangle that stands bit for bit
// as the export wrote it, the archive's own normals, its stored texture
// coordinate w and (when the file has no _SMOOTHING_GROUP) its smoothing
// group. A texture coordinate's w is _ARCHIVE_W where TEXCOORD_0 still says
// 1 + w, else the archive's w that gives the same TEXCOORD_0, else v - 1.
//
// With `placements`, each node's translation (summed with its parents') that
// differs from its mesh's offset becomes that offset again: the first triple
// of the mesh's length-66 placement chunk is set so that it plus the first
// triple of the second-form placement, as meshpull's scan adds them in
// single precision, is the translation (the nearest it can come, told when
// not exact); nothing else of the chunk changes. A mesh without a length-66
// placement refuses a move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gltf/gltf_file.h"
#include "meshswap/obj_reader.h"

namespace gltf {

struct GltfSwapRequest {
  bool byName = false;  // else the file's one mesh node into mesh meshNumber
  std::int32_t meshNumber = 0;
  bool placements = false;
  bool dryRun = false;
};

struct GltfSwappedMesh {
  std::int32_t mesh = 0;
  std::string name;  // GBK, as the archive holds it
  std::string node;  // UTF-8, as the file names it
  std::int32_t faces = 0, uvs = 0;
  bool unchanged = false;      // copied byte for byte
  std::int32_t keptFaces = 0;  // of a rebuilt mesh: triangles that stand as the export wrote them
  bool moved = false;          // its placement takes the node's translation
  bool moveExact = true;       // the scan's sum is the translation, bit for bit
};

struct GltfSwapReport {
  std::int32_t geometryChunks = 0;
  std::size_t meshCount = 0;
  std::vector<GltfSwappedMesh> meshes;  // in the archive's order
};

// The new archive at outputPath from the source at sourcePath and the glTF
// file at modelPath. Refuses an output that is the source, the glTF file or
// its .bin (EDataError), then runs as RunSwap does; the refusals above are
// EDataError (gltf_msg), the reader's too; a mesh number the archive does
// not list is model_msg's.
GltfSwapReport RunGltfSwap(const std::string& sourcePath, const std::string& modelPath, const std::string& outputPath,
                           const GltfSwapRequest& request);

// The summary lines (GBK) of a swap: one per mesh put back, then the count
// copied byte for byte.
std::vector<std::string> GltfSwapLines(const GltfSwapReport& report, bool dryRun);

// Whether a path names a glTF file by its extension (.glb, .gltf, any case).
bool IsGltfPath(const std::string& path);

// The triangles of every node with a mesh that the scene shows, each moved
// by its translation (summed with its parents'), into tables as the OBJ
// reader fills them (stored order; a primitive without normals gets its
// triangles' normals): for the preview of a glTF model. Primitives that draw
// anything but triangles are passed over.
void GltfModelTables(const Document& doc, ObjTables& tables);

}  // namespace gltf
