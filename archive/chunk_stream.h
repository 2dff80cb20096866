// The chunk stream of a model archive: a flat sequence of chunks, each a
// 12-byte header (type, subtype, length; little-endian u32) followed by
// `length` body bytes. No file header, no padding, no nesting.
//
// Guarantee: walkChunks steps through any file to its end and always ends;
// every read stays inside the file. For a broken file the chunks it visits
// may be meaningless, but nothing is read out of bounds.
//
// Float triples are stored (s1, s2, s3) and handled in tool axis order
// X = s1, Y = s3, Z = s2; writing stores X, Z, Y.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <utility>

#include "archive/byte_order.h"
#include "platform/file.h"

namespace archive {

inline constexpr std::int64_t CHUNK_HEADER_SIZE = 12;
// chunk header: u32 type at 0, u32 subtype at 4, u32 length at 8, so the
// length field ends where the body begins
inline constexpr std::int64_t CHUNK_LENGTH_FIELD_OFFSET = 8;
inline constexpr std::int64_t CHUNK_LENGTH_FIELD_SIZE = CHUNK_HEADER_SIZE - CHUNK_LENGTH_FIELD_OFFSET;

// Chunk kinds the programs recognise.
inline constexpr std::uint32_t GEOMETRY_TYPE = 1, GEOMETRY_SUBTYPE = 101;
inline constexpr std::uint32_t PLACEMENT_TYPE = 4, PLACEMENT_SUBTYPE = 100;
inline constexpr std::uint32_t NAME_TYPE = 8, NAME_SUBTYPE = 0;
inline constexpr std::uint32_t MATRIX_TYPE = 10000;
inline constexpr std::uint32_t PLACEMENT_FIRST_FORM_LENGTH = 66;
inline constexpr std::uint32_t PLACEMENT_SECOND_FORM_LENGTH = 90;
inline constexpr std::uint32_t PLACEMENT_LONG_FORM_ABOVE = 1000;

// Body offsets of the small chunk bodies.
inline constexpr std::int64_t PLACEMENT_TRIPLES_OFFSET = 26;  // placement body: two triples at 26..49
inline constexpr std::int64_t MATRIX_ROWS_OFFSET = 8;         // matrix body: 8 bytes, then three rows of 16
inline constexpr std::int64_t MATRIX_ROW_STRIDE = 16;         // three floats and 4 untouched bytes
inline constexpr std::int64_t MATRIX_MIN_BODY = 52;           // the rows end at body offset 52
inline constexpr std::int64_t NAME_TEXT_OFFSET = 8;           // name body: 8 bytes, then the text

struct ChunkHeader {
  std::uint32_t type = 0;
  std::uint32_t subtype = 0;
  std::uint32_t length = 0;
};

struct ChunkVisit {
  ChunkHeader header;
  std::int64_t headerOffset = 0;
  std::int64_t bodyOffset = 0;  // headerOffset + 12
  std::int32_t chunkNumber = 0;  // 1 for the first chunk, counting every chunk
  std::int64_t fileSize = 0;

  // Where the body ends by its length; may lie past the end of the file.
  std::int64_t bodyEnd() const { return bodyOffset + header.length; }
  // Whether the body runs past the end of the file (this chunk is then the last).
  bool runsPastEnd() const { return bodyEnd() > fileSize; }
};

// Chunk kinds. Placement first form: length exactly 66; second form: 90 or
// more than 1000 (a length of 1000 is neither).
inline bool isPlacementFirstForm(const ChunkHeader& h) {
  return h.type == PLACEMENT_TYPE && h.subtype == PLACEMENT_SUBTYPE && h.length == PLACEMENT_FIRST_FORM_LENGTH;
}
inline bool isPlacementSecondForm(const ChunkHeader& h) {
  return h.type == PLACEMENT_TYPE && h.subtype == PLACEMENT_SUBTYPE &&
         (h.length == PLACEMENT_SECOND_FORM_LENGTH || h.length > PLACEMENT_LONG_FORM_ABOVE);
}
inline bool isGeometry(const ChunkHeader& h) { return h.type == GEOMETRY_TYPE && h.subtype == GEOMETRY_SUBTYPE; }
// The matrix chunk is known by its type alone.
inline bool isMatrix(const ChunkHeader& h) { return h.type == MATRIX_TYPE; }
// The exporter takes a name only with subtype 0; the placement editor takes any.
inline bool isNameWithSubtype0(const ChunkHeader& h) { return h.type == NAME_TYPE && h.subtype == NAME_SUBTYPE; }
inline bool isNameAnySubtype(const ChunkHeader& h) { return h.type == NAME_TYPE; }

// Opens the archive at nativePath. Throws EFOpenError "Cannot open file %s"
// when it cannot be opened in that mode, and EFileError "Cannot open file %s
// (not a regular file)" for a pipe, a device or the like, which would read as
// an empty archive.
File openArchive(const std::string& nativePath, File::Mode mode);

// Reads the 12-byte header at pos. False when fewer than 12 bytes are there.
bool readChunkHeader(File& file, std::int64_t pos, ChunkHeader& header);

// Reads the length field of the chunk whose body starts at bodyOffset (the 4
// bytes before it). False when they are not all in the file.
bool readChunkLength(File& file, std::int64_t bodyOffset, std::uint32_t& length);

// Reads inside one chunk body: [begin, end) at absolute positions, end being
// where the length field says the body ends. Reads whose place or size
// comes from the file (a count, a probed tag, a name's length) go through
// one of these, so that no such number can lead a read past its chunk.
//
// Reads stop at the end of the file as well. fits() and end() clip end to
// the file's size, which is taken when first needed (a read alone never
// needs it, and a scan reads many small bodies).
class BodyReader {
 public:
  BodyReader(File& file, std::int64_t begin, std::int64_t end) : file_(file), begin_(begin), end_(end) {}

  // Where the body ends: end, clipped to the file's size.
  std::int64_t end() {
    clipToFile();
    return end_;
  }

  // Whether the n bytes at pos lie inside the body and the file. The room
  // left is checked (n <= end - pos), so no n taken from a file can wrap.
  bool fits(std::int64_t pos, std::int64_t n) {
    clipToFile();
    return pos >= begin_ && n >= 0 && n <= end_ - pos;
  }

  // Copies the bytes from pos on that lie inside the body, up to n, into dst
  // and zero-fills the rest of dst. Returns the count copied: n, or fewer
  // when the body or the file ends first; 0 when pos lies outside the body.
  // A read that fails throws (File::ReadAt).
  std::size_t read(std::int64_t pos, void* dst, std::size_t n);

  // A little-endian number wholly inside the body; false, leaving value as
  // it was, when it does not fit or cannot be read.
  bool u16(std::int64_t pos, std::uint16_t& value);
  bool u32(std::int64_t pos, std::uint32_t& value);

 private:
  void clipToFile();

  File& file_;
  std::int64_t begin_, end_;
  bool clipped_ = false;
};

// Visits every chunk in file order: visitor(const ChunkVisit&). After each
// visit the walk moves to bodyOffset + length, whatever the visitor read.
// - A file that is not open or is empty yields no chunk.
// - A chunk whose body runs past the end of the file (a length of 2^31 or
//   more included) is visited and is the last one.
// - A trailing fragment shorter than a header is not visited.
// - A read that fails throws EReadError (File::ReadAt): it is never taken
//   for the end of the file.
// Returns the number of chunks visited.
template <class Visitor>
std::int32_t walkChunks(File& file, Visitor&& visitor);

// Whether the file's chunks fit it exactly, as a model archive's do: the walk
// visits at least one chunk, none runs past the end, and the last one ends
// at the end of the file (no fragment after it). Any other file is no
// archive. Throws EReadError as the walk does.
bool walkFitsFile(File& file);

// The same walk over the first `size` bytes of the file, the size the caller
// took: a copy that must end where the walk ended takes it once, so that a
// file changing size under it cannot make the two differ.
template <class Visitor>
std::int32_t walkChunks(File& file, std::int64_t size, Visitor&& visitor) {
  std::int64_t pos = 0;
  std::int32_t number = 0;
  while (pos < size) {
    ChunkVisit visit;
    if (!readChunkHeader(file, pos, visit.header)) break;
    visit.headerOffset = pos;
    visit.bodyOffset = pos + CHUNK_HEADER_SIZE;
    visit.chunkNumber = ++number;
    visit.fileSize = size;
    visitor(static_cast<const ChunkVisit&>(visit));
    // Lengths are unsigned and added in 64 bits, so the walk only moves
    // forward; a body past the end leaves pos beyond the size.
    pos = visit.bodyEnd();
  }
  return number;
}

template <class Visitor>
std::int32_t walkChunks(File& file, Visitor&& visitor) {
  return walkChunks(file, file.Size(), std::forward<Visitor>(visitor));
}

// A float triple in tool axis order.
struct Triple {
  float x = 0, y = 0, z = 0;
};

// Stored (s1, s2, s3) at p -> tool order (X = s1, Y = s3, Z = s2).
inline Triple loadStoredTriple(const unsigned char* p) {
  return Triple{loadF32le(p), loadF32le(p + 8), loadF32le(p + 4)};
}
// Tool order -> stored X, Z, Y at p.
inline void storeStoredTriple(unsigned char* p, const Triple& t) {
  storeF32le(p, t.x);
  storeF32le(p + 4, t.z);
  storeF32le(p + 8, t.y);
}

struct PlacementRead {
  Triple first;
  Triple second;            // only read when count is 6
  std::int64_t position = 0;  // bodyOffset + 26, where writePlacement writes
  bool complete = false;      // all floats lay inside the file
};

// Reads `count` (3 or 6) floats at bodyOffset + 26 as one or two triples.
PlacementRead readPlacement(File& file, std::int64_t bodyOffset, int count);

// Writes both triples at `position` (from readPlacement), 24 bytes, stored order.
bool writePlacement(File& file, std::int64_t position, const Triple& first, const Triple& second);

struct MatrixRead {
  std::array<Triple, 3> rows;
  std::int64_t position = 0;  // bodyOffset + 8, where writeMatrix writes
  bool complete = false;
};

// Reads the three rows at bodyOffset + 8, stepping over each row's last 4 bytes.
MatrixRead readMatrix(File& file, std::int64_t bodyOffset);

// Writes the three rows at `position` (from readMatrix), leaving the 4 bytes
// after each row as they are.
bool writeMatrix(File& file, std::int64_t position, const std::array<Triple, 3>& rows);

// The name of a name chunk: the text of its body from offset 8 up to the
// first zero byte, cut at `capacity` bytes and at the body's end (and the
// file's). A length below 8 gives an empty name.
std::string readName(File& file, std::int64_t bodyOffset, std::uint32_t length, std::size_t capacity);

}  // namespace archive
