/*
 * Turns the bytes of a PNG into rows of RGB bytes for comparing pictures in tests. Control runs in
 * one pass over the chunks, which checks each CRC, takes the picture's size from IHDR and joins
 * the IDAT data, then one inflate of the joined data, then a row-by-row undoing of the filters. A
 * problem found on the way returns through Fail with a reason and no pixels. Two small helpers
 * read and write whole files.
 */
#include "tests/support/png_decode.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace png_test {

namespace {

// Widening to 32 bits before shifting keeps a first byte of 0x80 or more out of the sign bit of an
// int.
std::uint32_t LoadU32be(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

Decoded Fail(std::string why) {
  Decoded d;
  d.error = std::move(why);
  return d;
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b; the encoder breaks ties
// the same way, so the order matters. For a=10, b=20, c=15 the estimate is 15, a and b are both 5
// off, but c is 0 off and wins.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

Decoded DecodeRgb(const std::vector<unsigned char>& file) {
  static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), SIGNATURE, 8) != 0) return Fail("no PNG signature");
  std::size_t at = 8;
  int width = 0, height = 0, channels = 0;
  std::vector<unsigned char> idat;
  bool ended = false;
  while (!ended) {
    // A chunk has 12 bytes besides its data: length, type and CRC. The two checks here keep at
    // within the file, so the subtraction cannot wrap.
    if (file.size() - at < 12) return Fail("chunk header past the end");
    const std::uint32_t length = LoadU32be(&file[at]);
    if (length > file.size() - at - 12) return Fail("chunk runs past the end");
    const unsigned char* type = &file[at + 4];
    const unsigned char* data = type + 4;
    // The CRC covers the type and the data but not the length field.
    const uLong crc = crc32(0L, type, 4 + length);
    if (crc != LoadU32be(data + length)) return Fail("bad CRC in chunk " + std::string(type, type + 4));
    const std::string name(type, type + 4);
    if (name == "IHDR") {
      if (length != 13) return Fail("IHDR of the wrong length");
      width = int(LoadU32be(data));
      height = int(LoadU32be(data + 4));
      if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] != 0 || data[11] != 0 || data[12] != 0)
        return Fail("not 8-bit RGB or RGBA without interlace");
      channels = data[9] == 2 ? 3 : 4;
      // A size with its top bit set became negative in the cast and is refused here too.
      if (width <= 0 || height <= 0 || width > 1 << 15 || height > 1 << 15) return Fail("size out of range");
    } else if (name == "IDAT") {
      idat.insert(idat.end(), data, data + length);
    } else if (name == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (channels == 0) return Fail("no IHDR");
  const std::size_t rowBytes = std::size_t(width) * channels;
  // One filter byte precedes each row: 2 x 3 RGB pixels need (6 + 1) * 3 = 21 bytes.
  std::vector<unsigned char> raw((rowBytes + 1) * height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  uLong sourceSize = static_cast<uLong>(idat.size());
  // Both sizes are updated by the call, so rows that fall short and bytes left over after the
  // stream are errors as well.
  if (uncompress2(raw.data(), &rawSize, idat.data(), &sourceSize) != Z_OK || rawSize != raw.size() ||
      sourceSize != idat.size())
    return Fail("image data do not inflate to the picture's rows");

  Decoded d;
  d.width = width;
  d.height = height;
  // The row above the first counts as zeros.
  std::vector<unsigned char> previous(rowBytes, 0), row(rowBytes);
  for (int y = 0; y < height; ++y) {
    const unsigned char* in = &raw[(rowBytes + 1) * y];
    const int filter = in[0];
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // The left neighbour is the same channel one pixel back, already unfiltered.
      const int a = i >= std::size_t(channels) ? row[i - channels] : 0;
      const int b = previous[i];
      const int c = i >= std::size_t(channels) ? previous[i - channels] : 0;
      int predictor = 0;
      switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) / 2; break;
        case 4: predictor = Paeth(a, b, c); break;
        default: return Fail("unknown filter " + std::to_string(filter));
      }
      // The sum is kept modulo 256: 200 + 100 gives 44.
      row[i] = static_cast<unsigned char>(in[1 + i] + predictor);
    }
    for (int x = 0; x < width; ++x)
      d.rgb.insert(d.rgb.end(), &row[std::size_t(x) * channels], &row[std::size_t(x) * channels] + 3);
    previous = row;
  }
  d.ok = true;
  return d;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing first lets an error in writing the buffered bytes show in the result.
  return static_cast<bool>(out.flush());
}

}  // namespace png_test
