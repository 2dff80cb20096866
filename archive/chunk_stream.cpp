/*
 * Walks a model archive chunk by chunk and moves small fixed-layout pieces (headers, float
 * triples, matrix rows, names) between the file and memory. A caller opens the archive with
 * openArchive, walks it, and hands the bodyOffset of a visited chunk to the read functions; the
 * position that readPlacement or readMatrix gives back is what the matching write function takes.
 * BodyReader alone carries state from call to call: the end of its body, clipped once.
 */
#include "archive/chunk_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/exceptions.h"
#include "platform/text_codec.h"

namespace archive {

File openArchive(const std::string& nativePath, File::Mode mode) {
  // A FIFO would wait here for a writer before its type could be checked.
  File file = File::OpenWithoutWaiting(nativePath, mode);
  if (!file.IsOpen()) throw EFOpenError(nativePath, errno);
  if (!file.IsRegular()) throw EFileError(Format(msg::kNotRegularFile, NativeToGbk(nativePath)));
  return file;
}

bool walkFitsFile(File& file) {
  const std::int64_t size = file.Size();
  std::int64_t walkEnd = 0;
  bool pastEnd = false;
  // The visitor overwrites both values at each chunk, so after the walk they describe the last
  // one.
  const std::int32_t chunks = walkChunks(file, size, [&](const ChunkVisit& visit) {
    walkEnd = visit.bodyEnd();
    pastEnd = visit.runsPastEnd();
  });
  // A 30-byte file with one chunk of length 18 fits: 12 + 18 = 30. With 5 stray bytes behind it
  // walkEnd stays 30 against a size of 35. The count rules out an empty file, where both would be
  // 0.
  return chunks > 0 && !pastEnd && walkEnd == size;
}

bool readChunkHeader(File& file, std::int64_t pos, ChunkHeader& header) {
  unsigned char bytes[CHUNK_HEADER_SIZE];
  if (!file.ReadExact(pos, bytes, sizeof bytes)) return false;
  header.type = loadU32le(bytes);
  header.subtype = loadU32le(bytes + 4);
  header.length = loadU32le(bytes + CHUNK_LENGTH_FIELD_OFFSET);
  return true;
}

bool readChunkLength(File& file, std::int64_t bodyOffset, std::uint32_t& length) {
  // A body at 12 has its length at 8. A bodyOffset below 4 would put the field before the start of
  // the file and is refused.
  const std::int64_t at = bodyOffset - CHUNK_LENGTH_FIELD_SIZE;
  unsigned char bytes[CHUNK_LENGTH_FIELD_SIZE];
  if (at < 0 || !file.ReadExact(at, bytes, sizeof bytes)) return false;
  length = loadU32le(bytes);
  return true;
}

void BodyReader::clipToFile() {
  if (clipped_) return;
  // A size that cannot be taken (-1) leaves no room at all.
  end_ = std::min(end_, file_.Size());
  clipped_ = true;
}

std::size_t BodyReader::read(std::int64_t pos, void* dst, std::size_t n) {
  std::size_t got = 0;
  if (pos >= begin_ && pos < end_) {
    // pos < end_ holds here, so the difference is positive and the cast keeps its value. For a
    // body [100, 120), pos 112 and n 16 the room is 8: at most 8 bytes are read and the rest of
    // dst is zeroed.
    const std::uint64_t room = static_cast<std::uint64_t>(end_ - pos);
    got = file_.ReadAt(pos, dst, static_cast<std::size_t>(std::min<std::uint64_t>(n, room)));
  }
  std::memset(static_cast<unsigned char*>(dst) + got, 0, n - got);
  return got;
}

bool BodyReader::u16(std::int64_t pos, std::uint16_t& value) {
  unsigned char bytes[2];
  if (read(pos, bytes, sizeof bytes) != sizeof bytes) return false;
  value = loadU16le(bytes);
  return true;
}

bool BodyReader::u32(std::int64_t pos, std::uint32_t& value) {
  unsigned char bytes[4];
  if (read(pos, bytes, sizeof bytes) != sizeof bytes) return false;
  value = loadU32le(bytes);
  return true;
}

PlacementRead readPlacement(File& file, std::int64_t bodyOffset, int count) {
  // Six floats of 4 bytes fill the 24-byte buffer exactly; a larger count would overrun it. With
  // 3, second keeps its zeros.
  assert(count == 3 || count == 6);
  PlacementRead result;
  result.position = bodyOffset + PLACEMENT_TRIPLES_OFFSET;
  unsigned char bytes[24];
  const std::size_t size = static_cast<std::size_t>(count) * 4;
  result.complete = file.ReadExact(result.position, bytes, size);
  result.first = loadStoredTriple(bytes);
  if (count == 6) result.second = loadStoredTriple(bytes + 12);
  return result;
}

bool writePlacement(File& file, std::int64_t position, const Triple& first, const Triple& second) {
  unsigned char bytes[24];
  storeStoredTriple(bytes, first);
  storeStoredTriple(bytes + 12, second);
  return file.WriteAt(position, bytes, sizeof bytes);
}

MatrixRead readMatrix(File& file, std::int64_t bodyOffset) {
  MatrixRead result;
  result.position = bodyOffset + MATRIX_ROWS_OFFSET;
  // Rows 0 and 1 with their 4-byte tails, then row 2's three floats: 44 bytes.
  unsigned char bytes[2 * MATRIX_ROW_STRIDE + 12];
  result.complete = file.ReadExact(result.position, bytes, sizeof bytes);
  for (int r = 0; r < 3; ++r) result.rows[static_cast<std::size_t>(r)] = loadStoredTriple(bytes + r * MATRIX_ROW_STRIDE);
  return result;
}

bool writeMatrix(File& file, std::int64_t position, const std::array<Triple, 3>& rows) {
  // Each row is written on its own so the 4 bytes after it are never touched.
  for (int r = 0; r < 3; ++r) {
    unsigned char bytes[12];
    storeStoredTriple(bytes, rows[static_cast<std::size_t>(r)]);
    // A false can follow rows already written, so it does not mean that the file is unchanged.
    if (!file.WriteAt(position + r * MATRIX_ROW_STRIDE, bytes, sizeof bytes)) return false;
  }
  return true;
}

std::string readName(File& file, std::int64_t bodyOffset, std::uint32_t length, std::size_t capacity) {
  BodyReader body(file, bodyOffset, bodyOffset + length);
  std::vector<char> bytes(capacity);
  // With length 20 and capacity 64 only 12 bytes remain after the first 8. The search below covers
  // just the bytes got, so a name without a zero byte is taken whole.
  const std::size_t got = body.read(bodyOffset + NAME_TEXT_OFFSET, bytes.data(), capacity);
  return std::string(bytes.data(), std::find(bytes.data(), bytes.data() + got, '\0'));
}

}  // namespace archive
