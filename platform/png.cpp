#include "platform/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <new>
#include <string>

namespace png {

namespace {

// The five row filters of the format (filter method 0).
enum Filter : unsigned char { FILTER_NONE = 0, FILTER_SUB = 1, FILTER_UP = 2, FILTER_AVERAGE = 3, FILTER_PAETH = 4 };
constexpr int BYTES_PER_PIXEL = 3;

void PutU32be(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// A chunk: length, type, data, CRC-32 over type and data.
void PutChunk(std::string& out, const char (&type)[5], const std::string& data) {
  PutU32be(out, static_cast<std::uint32_t>(data.size()));
  out.append(type, 4);
  out.append(data);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  PutU32be(out, static_cast<std::uint32_t>(crc));
}

unsigned char Paeth(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
  if (pa <= pb && pa <= pc) return static_cast<unsigned char>(left);
  if (pb <= pc) return static_cast<unsigned char>(up);
  return static_cast<unsigned char>(upLeft);
}

// Row `row` filtered with `filter` into out (rowBytes bytes); `previous` is
// the row above, or null for the first row (whose row above counts as zeros).
void FilterRow(Filter filter, const unsigned char* row, const unsigned char* previous, std::size_t rowBytes,
               unsigned char* out) {
  for (std::size_t i = 0; i < rowBytes; ++i) {
    const int left = i >= BYTES_PER_PIXEL ? row[i - BYTES_PER_PIXEL] : 0;
    const int up = previous != nullptr ? previous[i] : 0;
    const int upLeft = previous != nullptr && i >= BYTES_PER_PIXEL ? previous[i - BYTES_PER_PIXEL] : 0;
    int predictor = 0;
    switch (filter) {
      case FILTER_NONE: predictor = 0; break;
      case FILTER_SUB: predictor = left; break;
      case FILTER_UP: predictor = up; break;
      case FILTER_AVERAGE: predictor = (left + up) / 2; break;
      case FILTER_PAETH: predictor = Paeth(left, up, upLeft); break;
    }
    out[i] = static_cast<unsigned char>(row[i] - predictor);
  }
}

// The sum of a filtered row's bytes taken as signed numbers: the smaller,
// the better deflate usually does on it.
std::uint64_t Cost(const unsigned char* filtered, std::size_t rowBytes) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < rowBytes; ++i) sum += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
  return sum;
}

}  // namespace

std::vector<unsigned char> EncodeRgb(int width, int height, const std::vector<unsigned char>& rgb) {
  assert(width > 0 && height > 0 && width <= PNG_MAX_SIZE && height <= PNG_MAX_SIZE);
  assert(rgb.size() == std::size_t(width) * std::size_t(height) * BYTES_PER_PIXEL);
  const std::size_t rowBytes = std::size_t(width) * BYTES_PER_PIXEL;

  // The image data: each row behind the byte that names its filter.
  std::vector<unsigned char> raw((rowBytes + 1) * std::size_t(height));
  std::array<std::vector<unsigned char>, 5> candidates;
  for (auto& c : candidates) c.resize(rowBytes);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = rgb.data() + rowBytes * std::size_t(y);
    const unsigned char* previous = y > 0 ? row - rowBytes : nullptr;
    int best = 0;
    std::uint64_t bestCost = 0;
    for (int f = FILTER_NONE; f <= FILTER_PAETH; ++f) {
      FilterRow(static_cast<Filter>(f), row, previous, rowBytes, candidates[f].data());
      const std::uint64_t cost = Cost(candidates[f].data(), rowBytes);
      if (f == FILTER_NONE || cost < bestCost) best = f, bestCost = cost;
    }
    unsigned char* out = raw.data() + (rowBytes + 1) * std::size_t(y);
    out[0] = static_cast<unsigned char>(best);
    std::copy(candidates[best].begin(), candidates[best].end(), out + 1);
  }

  // One zlib stream (header, deflate blocks, Adler-32) at zlib's default
  // level, its own balance of size and time.
  uLongf zlibSize = compressBound(static_cast<uLong>(raw.size()));
  std::string zlibStream(zlibSize, '\0');
  const int result = compress2(reinterpret_cast<Bytef*>(zlibStream.data()), &zlibSize, raw.data(),
                               static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION);
  // compressBound is room enough, and memory for zlib's state is the only
  // other thing it can lack.
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  assert(result == Z_OK);
  zlibStream.resize(zlibSize);

  std::string header;
  PutU32be(header, static_cast<std::uint32_t>(width));
  PutU32be(header, static_cast<std::uint32_t>(height));
  header += '\x08';        // bit depth
  header += '\x02';        // colour type: RGB
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace

  std::string file = "\x89PNG\r\n\x1a\n";
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", zlibStream);
  PutChunk(file, "IEND", "");
  return std::vector<unsigned char>(file.begin(), file.end());
}

}  // namespace png
