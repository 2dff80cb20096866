// The PNG writer: its files read back, by a reader of our own that checks
// every CRC and inflates through zlib, as the pictures they were made from.
#include "platform/png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/png_decode.h"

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

// Flat areas and gradients, where each of the row filters wins somewhere.
std::vector<unsigned char> Drawing(int width, int height) {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) < width * height / 8;
      rgb.push_back(static_cast<unsigned char>(inside ? 200 : 40));
      rgb.push_back(static_cast<unsigned char>(inside ? x : 44));
      rgb.push_back(static_cast<unsigned char>(inside ? (x + y) / 2 : 52));
    }
  }
  return rgb;
}

std::uint32_t LoadU32be(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

}  // namespace

TEST(Png, PicturesReadBackAsTheyWere) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<unsigned char> rgb;
  };
  const Case cases[] = {
      {"red, green / blue, white", 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
      {"one pixel", 1, 1, {1, 2, 3}},
      {"one row", 300, 1, Pattern(300, 1)},
      {"one column", 1, 300, Pattern(1, 300)},
      {"pattern", 200, 120, Pattern(200, 120)},
      {"drawing", 257, 131, Drawing(257, 131)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> file = png::EncodeRgb(c.width, c.height, c.rgb);
    const png_test::Decoded d = png_test::DecodeRgb(file);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.rgb, c.rgb);
    EXPECT_EQ(png::EncodeRgb(c.width, c.height, c.rgb), file) << "the same picture gives the same bytes";
  }
}

TEST(Png, WritesSignatureHeaderDataAndEnd) {
  const std::vector<unsigned char> file = png::EncodeRgb(3, 2, Pattern(3, 2));
  ASSERT_GT(file.size(), 8u + 25 + 12 + 12);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR: 13 bytes, 3 x 2, 8-bit RGB, deflate, filter method 0, no interlace.
  EXPECT_EQ(LoadU32be(&file[8]), 13u);
  EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "IHDR");
  EXPECT_EQ(LoadU32be(&file[16]), 3u);
  EXPECT_EQ(LoadU32be(&file[20]), 2u);
  EXPECT_EQ(std::vector<unsigned char>(file.begin() + 24, file.begin() + 29),
            (std::vector<unsigned char>{8, 2, 0, 0, 0}));
  EXPECT_EQ(std::string(file.begin() + 37, file.begin() + 41), "IDAT");
  // The last chunk is an empty IEND, whose CRC every PNG file shares.
  const std::vector<unsigned char> end(file.end() - 12, file.end());
  EXPECT_EQ(end, (std::vector<unsigned char>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST(Png, CompressesFlatPictures) {
  // 800 x 600 of one colour: 1.4 MB of pixels, a few kilobytes of file (the
  // stored blocks of an uncompressing writer would take all 1.4 MB).
  const std::vector<unsigned char> flat(800 * 600 * 3, 77);
  const std::vector<unsigned char> file = png::EncodeRgb(800, 600, flat);
  EXPECT_LT(file.size(), 8000u);
  const png_test::Decoded d = png_test::DecodeRgb(file);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.rgb, flat);
}

TEST(PngReader, RefusesDamagedFiles) {
  const std::vector<unsigned char> good = png::EncodeRgb(4, 4, Pattern(4, 4));
  ASSERT_TRUE(png_test::DecodeRgb(good).ok);
  std::vector<unsigned char> flipped = good;
  flipped[45] ^= 1;  // inside the image data: its chunk's CRC no longer holds
  EXPECT_FALSE(png_test::DecodeRgb(flipped).ok);
  for (std::size_t cut = 0; cut < good.size(); cut += 7) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(png_test::DecodeRgb(std::vector<unsigned char>(good.begin(), good.begin() + cut)).ok);
  }
}
