// The PNG writer of the window inspection: its checksums and files, checked
// against what zlib and a PNG reader make of them.
#include "platform/gui/png_image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A picture whose pixels all differ from their neighbours, so a row or
// channel out of place shows.
std::vector<unsigned char> Pattern(int width, int height) {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rgb.push_back(static_cast<unsigned char>((x * 7 + y * 3) & 255));
      rgb.push_back(static_cast<unsigned char>((x ^ y) & 255));
      rgb.push_back(static_cast<unsigned char>((x + y) & 255));
    }
  }
  return rgb;
}

std::string_view View(const std::vector<unsigned char>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(PngImage, ChecksumsMatchZlibs) {
  struct Case {
    const char* bytes;
    std::uint32_t crc, adler;
  };
  const Case cases[] = {
      {"", 0x00000000, 0x00000001},
      {"123456789", 0xCBF43926, 0x091E01DE},
      {"Wikipedia", 0xADAAC02E, 0x11E60398},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(png::Crc32(c.bytes), c.crc);
    EXPECT_EQ(png::Adler32(c.bytes), c.adler);
  }
  // Running sums over pieces give the sum of the whole.
  EXPECT_EQ(png::Crc32("6789", png::Crc32("12345")), 0xCBF43926u);
  EXPECT_EQ(png::Adler32("pedia", png::Adler32("Wiki")), 0x11E60398u);
}

TEST(PngImage, WritesTheFileZlibWritesForASmallPicture) {
  // Red, green / blue, white; the bytes of Python's zlib.compress(raw, 0)
  // wrapped in the same chunks.
  const std::vector<unsigned char> expected = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
      0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A, 0x73, 0x00,
      0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x01, 0x0E, 0x00, 0xF1, 0xFF, 0x00, 0xFF, 0x00,
      0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0xEE, 0x05, 0xFB, 0xDE, 0xDD,
      0xEC, 0x2B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  EXPECT_EQ(png::EncodeRgb(2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}), expected);
}

TEST(PngImage, SplitsLargePicturesIntoStoredBlocks) {
  // 200 x 120: 72,120 bytes of scanlines, more than one stored block holds.
  // The file's checksum was taken once and the file checked then with zlib
  // (its data inflate to the scanlines) and ImageMagick (the same pixels).
  const std::vector<unsigned char> file = png::EncodeRgb(200, 120, Pattern(200, 120));
  // signature + IHDR + IDAT (zlib header, two blocks, Adler-32) + IEND
  EXPECT_EQ(file.size(), 8u + 25 + (12 + 2 + 5 + 65535 + 5 + 6585 + 4) + 12);
  // The first block is not the last; the second is.
  const std::size_t firstBlock = 8 + 25 + 8 + 2;
  EXPECT_EQ(file[firstBlock], 0);
  EXPECT_EQ(file[firstBlock + 5 + 65535], 1);
  EXPECT_EQ(png::Crc32(View(file)), 0x811E08FDu);
}
