// The exporter's archive scan: walks an archive and collects, for every mesh,
// its offset, the position of its geometry body and its name.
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
