// The chunk walk with both programs' scans over any bytes.
#include <cstdint>

#include "archive/chunk_stream.h"
#include "meshpose/placement.h"
#include "meshpull/listing.h"
#include "model/mesh_list.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  File file = MemoryFile(data, size);
  std::size_t listing = 0;
  MeshScan pull = ScanArchive(file, [&](const archive::ChunkVisit& visit) { listing += ChunkListingLine(visit).size(); });
  PlacementScan pose = ScanPlacements(file);
  for (const PlacementRecord& record : pose.records) {
    // Every recorded position lies inside the file, and the numbers show.
    if (record.placementPos + 24 > static_cast<std::int64_t>(size) || record.matrixPos + 44 > static_cast<std::int64_t>(size))
      __builtin_trap();
    RecordTexts(record, '.');
  }
  for (const MeshEntry& mesh : pull.meshes) {
    if (mesh.geometryOffset > static_cast<std::int64_t>(size)) __builtin_trap();
  }
  return 0;
}
