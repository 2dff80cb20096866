/*
 * Walks one geometry body from its length field to the tags after its texture coordinates and
 * turns what it meets into memo lines. InspectMesh opens the archive and hands it to
 * InspectGeometry, which keeps a single running position. Each block's place follows from the
 * counts before it, so the reads must stay in file order. Block contents are stepped over by
 * arithmetic and never loaded.
 */
#include "meshpull/layout_lines.h"

#include "archive/geometry_chunk.h"
#include "meshpull/texts.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

namespace {

// The inspector's own rule sizes these blocks by the face count: a 6-byte
// TMAP entry and three normals per face.
constexpr std::int64_t TMAP_PAYLOAD_PER_FACE = archive::TMAP_ENTRY_SIZE;
constexpr std::int64_t NORM_BLOCK_PER_FACE = 3 * archive::NORMAL_SIZE;

// Shows one size in hex and then decimal: 120 gives the title followed by "78(120)".
std::string SizeLine(const char* title, std::int64_t size) {
  return title + IntToHex(size, 1) + "(" + IntToStr(size) + ")";
}

}  // namespace

std::vector<std::string> InspectGeometry(File& file, std::int64_t geometryOffset) {
  namespace text = meshpull_text;
  std::vector<std::string> lines;
  const std::string separator = " ";

  std::uint32_t length = 0;
  if (!archive::readChunkLength(file, geometryOffset, length)) {
    lines.emplace_back(text::INSPECT_PAST_END);
    return lines;
  }
  // The length counts from geometryOffset itself, so the length field lies inside the range too.
  archive::BodyReader body(file, geometryOffset, geometryOffset + length);
  auto pastEnd = [&] {
    lines.emplace_back(text::INSPECT_PAST_END);
    return lines;
  };

  lines.push_back(SizeLine(text::INSPECT_SIZE, length));
  lines.push_back(separator);

  std::int64_t pos = geometryOffset + archive::VERTEX_COUNT_OFFSET;
  std::uint32_t word = 0;
  if (!body.u32(pos, word)) return pastEnd();
  // Widened to 64 bits before the multiplication: V = 400,000,000 gives 4,800,000,000 bytes, which
  // would wrap in 32 bits.
  const std::int64_t v = word;
  lines.push_back(text::INSPECT_VERTICES + IntToStr(v));
  lines.push_back(SizeLine(text::INSPECT_SIZE, archive::VERTEX_SIZE * v));
  lines.push_back(separator);
  // An oversized V is not caught here: its lines are already listed, and it is the read of the
  // next count that fails.
  pos += archive::COUNT_SIZE + archive::VERTEX_SIZE * v;

  if (!body.u32(pos, word)) return pastEnd();
  const std::int64_t f = word;
  lines.push_back(text::INSPECT_FACES + IntToStr(f));
  lines.push_back(SizeLine(text::INSPECT_SIZE, archive::FACE_RECORD_SIZE * f));
  lines.push_back(separator);
  pos += archive::COUNT_SIZE + archive::FACE_RECORD_SIZE * f;

  if (!body.u32(pos, word)) return pastEnd();
  const std::int64_t u = word;
  lines.push_back(text::INSPECT_UVS + IntToStr(u));
  lines.push_back(SizeLine(text::INSPECT_SIZE, archive::UV_SIZE * u));
  lines.push_back(separator);
  pos += archive::COUNT_SIZE + archive::UV_SIZE * u;

  std::uint32_t tag = 0;
  if (!body.u32(pos, tag)) return pastEnd();
  pos += archive::TAG_SIZE;
  if (tag == archive::TMAP_TAG) {
    std::uint16_t code = 0;
    // The code's value is not shown; a failed read ends the listing before the TMAP title appears.
    if (!body.u16(pos, code)) return pastEnd();
    lines.emplace_back(text::INSPECT_TMAP_TITLE);
    lines.push_back(SizeLine(text::INSPECT_TMAP_SIZE, TMAP_PAYLOAD_PER_FACE * f));
    lines.push_back(separator);
    pos += archive::TMAP_CODE_SIZE + TMAP_PAYLOAD_PER_FACE * f;
    // Overwrites tag, so the NORM test below serves bodies with and without a TMAP section.
    if (!body.u32(pos, tag)) return pastEnd();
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
