// The one PNG writer of the tools: 8-bit RGB pictures, deflated by zlib (the
// format's own compression; Debian ships it for both builds, and the Windows
// build links it statically). For the screenshots of the window inspection
// and the pictures the renderer draws.
#pragma once

#include <cstdint>
#include <vector>

namespace png {

// The PNG file of a width x height picture whose rgb holds 3 bytes a pixel,
// row after row from the top (rgb.size() == width * height * 3, both above 0
// and at most PNG_MAX_SIZE). Each row takes the filter that leaves the
// smallest sum of its bytes as signed numbers (the usual choice of PNG
// writers), so the same picture gives the same bytes every time.
std::vector<unsigned char> EncodeRgb(int width, int height, const std::vector<unsigned char>& rgb);

// The largest width or height a picture may have here: a row's bytes and the
// whole image data stay within 32-bit lengths.
constexpr int PNG_MAX_SIZE = 16384;

}  // namespace png
