// locateGeometry, readGeometry and the inspector's lines for every geometry
// chunk of any bytes.
#include <cstdint>

#include "archive/geometry_chunk.h"
#include "meshpull/layout_lines.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  File file = MemoryFile(data, size);
  archive::GeometryTables tables;
  archive::walkChunks(file, [&](const archive::ChunkVisit& visit) {
    if (!archive::isGeometry(visit.header)) return;
    const archive::GeometryLayout layout = archive::locateGeometry(file, visit.bodyOffset);
    if (layout.readable && archive::readGeometry(file, layout, tables)) {
      // What was read lies inside the chunk, so it cannot be larger than it.
      const std::uint64_t bytes = archive::VERTEX_SIZE * tables.vertices.size() +
                                  archive::FACE_RECORD_SIZE * tables.faces.size() +
                                  archive::UV_SIZE * tables.uvs.size();
      if (bytes > visit.header.length) __builtin_trap();
    }
    InspectGeometry(file, visit.bodyOffset);
  });
  return 0;
}
