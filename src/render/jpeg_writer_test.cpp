#include "render/jpeg_writer.hpp"

#include <array>

#include <gtest/gtest.h>

namespace kr::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The segments of a JPEG file up to the start of scan: marker and payload.
std::vector<std::pair<std::uint8_t, std::string>> segments(const std::string& jpeg) {
  std::vector<std::pair<std::uint8_t, std::string>> out;
  std::size_t i = 2;  // after SOI
  while (i + 4 <= jpeg.size() && static_cast<std::uint8_t>(jpeg[i]) == 0xff) {
    const auto marker = static_cast<std::uint8_t>(jpeg[i + 1]);
    const std::size_t length = static_cast<std::uint8_t>(jpeg[i + 2]) << 8 | static_cast<std::uint8_t>(jpeg[i + 3]);
    out.emplace_back(marker, jpeg.substr(i + 4, length - 2));
    if (marker == 0xda) break;
    i += 2 + length;
  }
  return out;
}

// The tables of the JPEG standard's Annex K in natural order, and the order
// in which a file stores their entries.
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78,  87,  103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr std::array<int, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

int scaled(int entry, int quality) {
  const int factor = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  return std::clamp((entry * factor + 50) / 100, 1, 255);
}

TEST(JpegWriter, BaselineFullChromaWithTheStandardTables) {
  // Alternate red and blue columns: chroma subsampling would blur them into
  // purple.
  const std::uint32_t w = 32, h = 16;
  Bytes rgb;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool red = x % 2 == 0;
      rgb.insert(rgb.end(), {std::uint8_t(red ? 255 : 0), 0, std::uint8_t(red ? 0 : 255)});
    }
  const auto jpeg = encode_jpeg_rgb(rgb, w, h, 88);
  ASSERT_TRUE(jpeg) << jpeg.error().text();
  ASSERT_TRUE(jpeg->starts_with("\xff\xd8"));
  ASSERT_TRUE(jpeg->ends_with("\xff\xd9"));

  bool jfif = false, baseline = false;
  int tables = 0;
  for (const auto& [marker, body] : segments(*jpeg)) {
    if (marker == 0xe0) jfif = body.starts_with(std::string_view("JFIF\0", 5));
    if (marker == 0xc0) {  // SOF0: baseline DCT
      baseline = true;
      ASSERT_EQ(body[5], 3);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(static_cast<std::uint8_t>(body[6 + 3 * c + 1]), 0x11) << "component " << c;
    }
    EXPECT_NE(marker, 0xc2) << "not progressive";
    if (marker == 0xdb) {
      for (std::size_t at = 0; at + 65 <= body.size(); at += 65) {
        const int id = body[at] & 0x0f;
        const auto& table = id == 0 ? kLuminance : kChrominance;
        for (int k = 0; k < 64; ++k)
          EXPECT_EQ(static_cast<std::uint8_t>(body[at + 1 + k]), scaled(table[kZigzag[k]], 88)) << id << " " << k;
        ++tables;
      }
    }
    if (marker == 0xc4 && body[0] == 0x00) {  // DC luminance: the standard code lengths
      const std::string counts = body.substr(1, 16);
      EXPECT_EQ(counts, std::string("\0\1\5\1\1\1\1\1\1\0\0\0\0\0\0\0", 16));
    }
  }
  EXPECT_TRUE(jfif);
  EXPECT_TRUE(baseline);
  EXPECT_EQ(tables, 2);

  const auto decoded = decode_image_rgba({reinterpret_cast<const std::uint8_t*>(jpeg->data()), jpeg->size()});
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, w);
  for (std::uint32_t x = 0; x < w; ++x) {
    const std::uint8_t* p = decoded->pixels.data() + 4 * (8 * w + x);
    const bool red = x % 2 == 0;
    EXPECT_NEAR(p[0], red ? 255 : 0, 40) << x;
    EXPECT_NEAR(p[2], red ? 0 : 255, 40) << x;
  }
}

TEST(JpegWriter, RefusesPicturesWithoutPixelsOrOfTheWrongSize) {
  EXPECT_FALSE(encode_jpeg_rgb({}, 0, 4, 88));
  EXPECT_FALSE(encode_jpeg_rgb(Bytes(3 * 4 * 4 - 1), 4, 4, 88));
  EXPECT_FALSE(encode_jpeg_rgb(Bytes(3 * 70000), 70000, 1, 88));
}

}  // namespace
}  // namespace kr::render
