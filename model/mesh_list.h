// The meshes of an archive as every program numbers and names them: the
// exporter's archive scan, which walks an archive and collects, for every
// mesh, its offset, the position of its geometry body and its name; the
// name as an OBJ file carries it; the shift of a coordinate by the mesh's
// offset. meshpull lists and exports these meshes, meshswap puts them back
// one by one, meshtool numbers them for every command.
//
// A mesh is the sequence length-66 placement (its first triple is the base
// of the offset), geometry chunk, second-form placement (its first triple is
// added to the offset), name chunk with subtype 0 (which closes the mesh);
// any other chunks may stand between them. The classifier's states:
//
//   state 0  length-66 placement   offset := first triple         stay 0
//   state 0  geometry chunk        geometryOffset := bodyOffset   -> 1
//   state 1  second-form placement offset += first triple         -> 2
//   state 2  name, subtype 0       name; the mesh is published    -> 0
//   any      anything else         nothing
//
// The table grows with the archive; every open starts from empty rows, so no
// value of an earlier archive survives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/chunk_stream.h"
#include "platform/file.h"

// Capacity of a name as the exporter reads it.
inline constexpr std::size_t MESHPULL_NAME_CAPACITY = 32;

struct MeshEntry {
  float offsetX = 0, offsetY = 0, offsetZ = 0;  // tool axis order
  std::string name;                             // GBK bytes as the archive holds them
  std::int64_t geometryOffset = 0;              // bodyOffset of the geometry chunk
};

struct MeshScan {
  std::vector<MeshEntry> meshes;  // published rows; row i is list item i
  MeshEntry pending;              // the row the current sequence fills
  int scanState = 0;
  std::int32_t chunkNumber = 0;
};

// Runs the classifier on one chunk.
void ClassifyChunk(File& file, const archive::ChunkVisit& visit, MeshScan& scan);

// Scans the whole archive from a fresh state. afterChunk, when given, is
// called for every chunk after the classifier (the window's chunk listing).
MeshScan ScanArchive(File& file, const std::function<void(const archive::ChunkVisit&)>& afterChunk = {});

// A mesh number that the archive at archivePath, listing `count` meshes,
// does not have is refused with the numbers it does have: EDataError
// model_msg::kNoMeshNumber, or kNoMeshAtAll when it lists none.
void CheckMeshNumber(std::int64_t number, std::size_t count, const std::string& archivePath);

// A mesh name as an OBJ file carries it (the export's "o"/"g" lines, and
// what a section of an OBJ file is matched against): CR and LF as '_' (a
// line break would start a statement of its own), as UTF-8 when asked.
std::string ObjMeshName(const std::string& name, bool utf8);

// coordinate + offset rounded to single, as the export shifts a vertex by its
// mesh's offset and the mesh-by-mesh swap takes the offset off again: a
// signalling NaN or INF + -INF gives EInvalidOp, a finite sum beyond the
// single range EOverflow.
float ShiftedCoordinate(float coordinate, float offset);

// A NaN whose quiet bit is clear: loading it is an invalid operation.
bool IsSignallingNan(float value);

namespace model_msg {

// A mesh number the archive does not list: the number, the archive (GBK),
// the last number it lists.
inline constexpr const char* kNoMeshNumber = "No mesh %d: the archive %s lists meshes 0 to %d";
inline constexpr const char* kNoMeshAtAll = "No mesh %d: the archive %s lists no meshes";

}  // namespace model_msg
