/*
 * Builds a whole PNG in memory by nesting byte strings. Pixel rows become raw scanlines, these are
 * cut into the stored blocks of a zlib stream, and that stream becomes the data of a single IDAT
 * chunk between IHDR and IEND. Each layer adds its own checksum: Adler-32 over the raw scanlines,
 * CRC-32 over each chunk. The only shared state is the CRC table, filled on first use.
 */
#include "platform/gui/png_image.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

namespace png {

namespace {

constexpr std::size_t STORED_BLOCK_MAX = 65535;  // a stored deflate block's largest length

const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // The polynomial is in bit-reversed form, which is why this and Crc32 shift right.
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void PutU32be(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char (&type)[5], std::string_view data) {
  PutU32be(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, so the CRC covers type and data but not the length.
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out.append(data);
  PutU32be(out, Crc32(std::string_view(out).substr(typeAt)));
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  // Inverting on entry undoes the inversion on return, so passing an earlier result as crc
  // continues it over the next bytes.
  crc = ~crc;
  for (char ch : bytes) crc = CrcTable()[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(std::string_view bytes, std::uint32_t adler) {
  constexpr std::uint32_t MOD = 65521;
  std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
  for (char ch : bytes) {
    // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half of the
    // result.
    a = (a + static_cast<unsigned char>(ch)) % MOD;
    b = (b + a) % MOD;
  }
  return b << 16 | a;
}

std::vector<unsigned char> EncodeRgb(int width, int height, const std::vector<unsigned char>& rgb) {
  assert(width > 0 && height > 0 && rgb.size() == std::size_t(width) * std::size_t(height) * 3);
  const std::size_t rowBytes = std::size_t(width) * 3;
  // The raw image data: each row behind its filter byte (0: none).
  std::string raw;
  raw.reserve((rowBytes + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(rgb.data()) + rowBytes * std::size_t(y), rowBytes);
  }

  // zlib stream: header (deflate, 32K window, no dictionary, level "fastest"),
  // stored blocks, Adler-32 of the raw data.
  std::string zlib = "\x78\x01";
  std::size_t at = 0;
  do {
    // For 200 x 200 pixels raw holds 601 * 200 = 120200 bytes: a block of 65535, then a last one
    // of 54665.
    const std::size_t length = std::min(STORED_BLOCK_MAX, raw.size() - at);
    const bool last = at + length == raw.size();
    zlib += static_cast<char>(last ? 1 : 0);  // BFINAL, BTYPE 00
    zlib += static_cast<char>(length & 0xFF);
    zlib += static_cast<char>(length >> 8);
    // The length's complement must follow it, low byte first: 0xD589 is written 89 D5 76 2A.
    zlib += static_cast<char>(~length & 0xFF);
    zlib += static_cast<char>((~length >> 8) & 0xFF);
    zlib.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  PutU32be(zlib, Adler32(raw));

  std::string header;
  PutU32be(header, static_cast<std::uint32_t>(width));
  PutU32be(header, static_cast<std::uint32_t>(height));
  header += '\x08';  // bit depth
  header += '\x02';  // colour type: RGB
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace

  std::string file = "\x89PNG\r\n\x1a\n";
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", zlib);
  PutChunk(file, "IEND", "");
  return std::vector<unsigned char>(file.begin(), file.end());
}

}  // namespace png
