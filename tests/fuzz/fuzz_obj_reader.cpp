// The OBJ reader over any bytes: the streaming read of a file and the read of
// the same text in memory must agree (tables, counts, refusal and advice),
// and a table they fill must be one the rewrite can write a body from.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "archive/geometry_chunk.h"
#include "meshswap/obj_reader.h"
#include "meshswap/rewrite.h"
#include "platform/exceptions.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The outcome of one read: the refusal's message, or empty.
std::string Read(std::string_view text, const File* file, ObjTables& tables) {
  try {
    if (file != nullptr) ReadObjFile(PathOf(*file), tables);
    else ReadObjText(text, tables);
  } catch (const Exception& e) {
    return "refused: " + e.Message();
  }
  return {};
}

bool SameBits(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

template <class T>
bool SameTable(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || SameBits(a.data(), b.data(), a.size() * sizeof(T)));
}

// Everything a face names lies inside the tables.
bool Consistent(const ObjTables& t) {
  if (t.objFaceCount() > OBJ_FACE_LIMIT || t.objUvCount() > OBJ_UV_LIMIT) return false;
  if (t.GroupTable.size() != t.FaceTable.size()) return false;
  for (const ObjFace& face : t.FaceTable) {
    for (int k = 0; k < 3; ++k) {
      if (face.vertexIndex[k] < 0 || face.vertexIndex[k] >= t.objVertexCount()) return false;
      if (face.uvIndex[k] < 0 || face.uvIndex[k] >= t.objUvCount()) return false;
      if (face.normalIndex[k] < 0 || static_cast<std::size_t>(face.normalIndex[k]) >= t.NormalTable.size()) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Refilled by every read, as the window keeps them.
  static ObjTables fromText, fromFile;
  static std::vector<unsigned char> body;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  File file = MemoryFile(data, size);
  const std::string textOutcome = Read(text, nullptr, fromText);
  const std::string fileOutcome = Read(text, &file, fromFile);
  if (textOutcome != fileOutcome || fromText.refusalAdvice != fromFile.refusalAdvice) __builtin_trap();
  if (!textOutcome.empty()) return 0;
  const ObjReadCounts &a = fromText.counts, &b = fromFile.counts;
  if (a.parts != b.parts || a.polygons != b.polygons || a.notSimple != b.notSimple ||
      a.ignoredElements != b.ignoredElements || a.wrappedGroups != b.wrappedGroups ||
      a.computedNormals != b.computedNormals)
    __builtin_trap();
  if (!SameTable(fromText.VertexTable, fromFile.VertexTable) || !SameTable(fromText.UvTable, fromFile.UvTable) ||
      !SameTable(fromText.NormalTable, fromFile.NormalTable) || !SameTable(fromText.FaceTable, fromFile.FaceTable) ||
      fromText.GroupTable != fromFile.GroupTable)
    __builtin_trap();
  if (!Consistent(fromText)) __builtin_trap();
  body.clear();
  WriteGeometryBody(fromText, body);
  const std::uint64_t expected = archive::geometryBodyLength(fromText.FaceTable.size(), fromText.UvTable.size());
  if (body.size() + archive::GEOMETRY_HEAD_SIZE != expected) __builtin_trap();
  return 0;
}
