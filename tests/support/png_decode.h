// A PNG reader for the tests: 8-bit RGB and RGBA files without interlace,
// the kinds our writer and common tools write, inflated through zlib. It
// checks every chunk's CRC and the zlib stream, so a damaged file is an
// error, not a picture.
#pragma once

#include <string>
#include <vector>

namespace png_test {

struct Decoded {
  bool ok = false;
  std::string error;  // what was wrong, when !ok
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel, rows from the top (alpha dropped)
};

Decoded DecodeRgb(const std::vector<unsigned char>& file);

// The file's bytes, or an empty vector when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace png_test
