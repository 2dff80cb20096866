// A PNG writer small enough to need no library: 8-bit RGB, every scanline
// unfiltered, the image data in stored (uncompressed) deflate blocks. For
// pictures of windows taken by the tools that inspect them, where no image
// library is at hand (the Win32 inspection); the files are larger than a
// compressing writer's, and every PNG reader takes them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace png {

// The PNG file of a width x height picture whose rgb holds 3 bytes a pixel,
// row after row from the top (rgb.size() == width * height * 3, both above 0).
std::vector<unsigned char> EncodeRgb(int width, int height, const std::vector<unsigned char>& rgb);

// The checksums the format uses: CRC-32 (ISO 3309, as zlib's crc32) over a
// chunk's type and data, Adler-32 (zlib's adler32) over the image data.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);
std::uint32_t Adler32(std::string_view bytes, std::uint32_t adler = 1);

}  // namespace png
