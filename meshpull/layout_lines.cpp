#include "meshpull/layout_lines.h"

#include <algorithm>

#include "archive/byte_order.h"
#include "archive/geometry_chunk.h"
#include "meshpull/texts.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

namespace {

constexpr std::int64_t TMAP_CODE_SIZE = 2;
constexpr std::int64_t TMAP_PAYLOAD_PER_FACE = 6;    // three u16 per face
constexpr std::int64_t NORM_BLOCK_PER_FACE = 36;     // three normals per face

std::string SizeLine(const char* title, std::int64_t size) {
  return title + IntToHex(size, 1) + "(" + IntToStr(size) + ")";
}

}  // namespace

std::vector<std::string> InspectGeometry(File& file, std::int64_t geometryOffset) {
  namespace text = meshpull_text;
  std::vector<std::string> lines;
  const std::string separator = " ";

  unsigned char word[4];
  if (geometryOffset < 4 || !file.ReadExact(geometryOffset - 4, word, 4)) {
    lines.emplace_back(text::INSPECT_PAST_END);
    return lines;
  }
  const std::uint32_t length = archive::loadU32le(word);
  const std::int64_t chunkEnd = std::min<std::int64_t>(geometryOffset + length, file.Size());
  // Reads n bytes at pos when they lie inside the chunk.
  auto readInside = [&](std::int64_t pos, std::int64_t n) {
    return pos >= geometryOffset && n <= chunkEnd - pos && file.ReadExact(pos, word, static_cast<std::size_t>(n));
  };
  auto pastEnd = [&] {
    lines.emplace_back(text::INSPECT_PAST_END);
    return lines;
  };

  lines.push_back(SizeLine(text::INSPECT_SIZE, length));
  lines.push_back(separator);

  std::int64_t pos = geometryOffset + archive::GEOMETRY_HEAD_SIZE;
  if (!readInside(pos, 4)) return pastEnd();
  const std::int64_t v = archive::loadU32le(word);
  lines.push_back(text::INSPECT_VERTICES + IntToStr(v));
  lines.push_back(SizeLine(text::INSPECT_SIZE, archive::VERTEX_SIZE * v));
  lines.push_back(separator);
  pos += 4 + archive::VERTEX_SIZE * v;

  if (!readInside(pos, 4)) return pastEnd();
  const std::int64_t f = archive::loadU32le(word);
  lines.push_back(text::INSPECT_FACES + IntToStr(f));
  lines.push_back(SizeLine(text::INSPECT_SIZE, archive::FACE_RECORD_SIZE * f));
  lines.push_back(separator);
  pos += 4 + archive::FACE_RECORD_SIZE * f;

  if (!readInside(pos, 4)) return pastEnd();
  const std::int64_t u = archive::loadU32le(word);
  lines.push_back(text::INSPECT_UVS + IntToStr(u));
  lines.push_back(SizeLine(text::INSPECT_SIZE, archive::UV_SIZE * u));
  lines.push_back(separator);
  pos += 4 + archive::UV_SIZE * u;

  if (!readInside(pos, 4)) return pastEnd();
  std::uint32_t tag = archive::loadU32le(word);
  pos += 4;
  if (tag == archive::TMAP_TAG) {
    if (!readInside(pos, TMAP_CODE_SIZE)) return pastEnd();
    lines.emplace_back(text::INSPECT_TMAP_TITLE);
    lines.push_back(SizeLine(text::INSPECT_TMAP_SIZE, TMAP_PAYLOAD_PER_FACE * f));
    lines.push_back(separator);
    pos += TMAP_CODE_SIZE + TMAP_PAYLOAD_PER_FACE * f;
    if (!readInside(pos, 4)) return pastEnd();
    tag = archive::loadU32le(word);
  }
  // The NORM tag is looked for at this one place; the normal block itself is
  // not read, so its size by this rule is shown whether or not it fits.
  if (tag == archive::NORM_TAG) {
    lines.emplace_back(text::INSPECT_NORM_TITLE);
    lines.push_back(SizeLine(text::INSPECT_NORM_SIZE, NORM_BLOCK_PER_FACE * f));
  }
  return lines;
}

std::vector<std::string> InspectMesh(const std::string& archivePath, const MeshEntry& mesh) {
  File file = archive::openArchive(archivePath, File::Mode::Read);
  return InspectGeometry(file, mesh.geometryOffset);
}
