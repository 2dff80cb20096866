/*
 * Formats a chunk visit or a mesh entry as one tab-separated row, without a line end.
 */
#include "meshpull/listing.h"

#include "model/mesh_list.h"
#include "meshpull/texts.h"
#include "platform/float_text.h"
#include "platform/number_text.h"

std::string ChunkListingLine(const archive::ChunkVisit& visit) {
  std::string line = meshpull_text::LIST_CHUNK;
  line += IntToStr(visit.chunkNumber);
  // This text and LIST_JUMP carry their own tabs, so none is added beside them.
  line += meshpull_text::LIST_ADDRESS;
  // Four is a minimum width: 0x1A gives 001A, while 0x12345 keeps its five digits.
  line += IntToHex(visit.headerOffset, 4);
  line += '\t';
  line += IntToHex(visit.header.type, 4);
  line += '\t';
  line += IntToHex(visit.header.subtype, 4);
  line += meshpull_text::LIST_JUMP;
  line += IntToHex(visit.header.length, 4);
  return line;
}

std::string MeshTableLine(std::size_t index, const MeshEntry& mesh) {
  std::string line = std::to_string(index);
  line += '\t';
  // Appended unconverted, since the name already holds GBK bytes.
  line += mesh.name;
  for (float v : {mesh.offsetX, mesh.offsetY, mesh.offsetZ}) {
    line += '\t';
    line += FloatToStr(v, '.');
  }
  line += '\t';
  line += IntToStr(mesh.geometryOffset);
  return line;
}
