#include "vision/grey_downscale.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kr::vision {
namespace {

// Pixels of equal red, green and blue weigh exactly 256 × their value.
std::vector<std::uint8_t> grey_pixels(const std::vector<std::uint8_t>& values) {
  std::vector<std::uint8_t> pixels;
  for (std::uint8_t v : values) pixels.insert(pixels.end(), {v, v, v, 0});
  return pixels;
}

std::vector<std::uint8_t> downscaled(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
                                     bool bgra, std::uint32_t out_width, std::uint32_t out_height) {
  std::vector<std::uint8_t> out;
  downscale_to_grey(pixels, width, height, bgra, out_width, out_height, out);
  return out;
}

TEST(GreyDownscale, AveragesUnevenBoxes) {
  // Five columns into two: [0, 2) and [2, 5). Three rows into two: [0, 1)
  // and [1, 3).
  const std::vector<std::uint8_t> pixels = grey_pixels({10, 20, 30, 40, 50,  //
                                                        0, 0, 0, 0, 0,       //
                                                        100, 100, 100, 100, 100});
  EXPECT_EQ(downscaled(pixels, 5, 3, false, 2, 1), (std::vector<std::uint8_t>{38, 46}));
  EXPECT_EQ(downscaled(pixels, 5, 3, false, 2, 2), (std::vector<std::uint8_t>{15, 40, 50, 50}));
  // Growing repeats source pixels: two columns into five take 0, 0, 0, 1, 1.
  EXPECT_EQ(downscaled(grey_pixels({7, 9}), 2, 1, false, 5, 1), (std::vector<std::uint8_t>{7, 7, 7, 9, 9}));
}

TEST(GreyDownscale, WeighsRedAndBlueByByteOrder) {
  const std::vector<std::uint8_t> first_byte{255, 0, 0, 0};
  EXPECT_EQ(downscaled(first_byte, 1, 1, false, 1, 1), std::vector<std::uint8_t>{76});  // red: 77 × 255 / 256
  EXPECT_EQ(downscaled(first_byte, 1, 1, true, 1, 1), std::vector<std::uint8_t>{28});   // blue: 29 × 255 / 256
  const std::vector<std::uint8_t> green{0, 255, 0, 0};
  EXPECT_EQ(downscaled(green, 1, 1, true, 1, 1), std::vector<std::uint8_t>{149});
}

TEST(GreyDownscale, WhiteStaysAtTheCapWhateverTheFourthByte) {
  std::vector<std::uint8_t> white(64 * 3 * 4, 255);
  for (std::size_t i = 3; i < white.size(); i += 8) white[i] = 0;
  EXPECT_EQ(downscaled(white, 64, 3, false, 5, 2), std::vector<std::uint8_t>(10, 255));
  EXPECT_EQ(downscaled(white, 64, 3, true, 64, 3), std::vector<std::uint8_t>(64 * 3, 255));
  // Even boxes of 128 and of 144 pixels, on either side of the 16-bit sums.
  const std::vector<std::uint8_t> bright(24 * 16 * 4, 255);
  EXPECT_EQ(downscaled(bright, 8, 16, false, 1, 1), std::vector<std::uint8_t>{255});
  EXPECT_EQ(downscaled(bright, 24, 12, false, 2, 1), (std::vector<std::uint8_t>{255, 255}));
}

TEST(GreyDownscale, BoxesTooTallForColumnSumsStayExact) {
  // 70000 rows in one box: its column sum no longer fits in 32 bits.
  std::vector<std::uint8_t> column(70000 * 4, 255);
  EXPECT_EQ(downscaled(column, 1, 70000, false, 1, 1), std::vector<std::uint8_t>{255});
  std::fill(column.begin(), column.begin() + 35000 * 4, std::uint8_t{0});
  EXPECT_EQ(downscaled(column, 1, 70000, false, 1, 1), std::vector<std::uint8_t>{127});  // 127.5 truncated
}

TEST(GreyDownscale, EmptyOrShortFramesGiveBlack) {
  std::vector<std::uint8_t> out(3, 9);
  downscale_to_grey(grey_pixels({50, 50, 50}), 2, 2, false, 2, 1, out);  // 3 of 4 pixels
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0}));
  downscale_to_grey({}, 0, 4, false, 1, 1, out);
  EXPECT_EQ(out, std::vector<std::uint8_t>{0});
  downscale_to_grey(grey_pixels({50}), 1, 1, false, 0, 3, out);
  EXPECT_TRUE(out.empty());
}

// Every box summed straight from the rule, one division per box.
std::vector<std::uint8_t> reference(const std::vector<std::uint8_t>& p, std::uint32_t w, std::uint32_t h, bool bgra,
                                    std::uint32_t ow, std::uint32_t oh) {
  std::vector<std::uint8_t> out;
  const auto bounds = [](std::uint64_t i, std::uint64_t size, std::uint64_t out_size) {
    const std::uint64_t begin = i * size / out_size;
    return std::pair{begin, std::min(std::max((i + 1) * size / out_size, begin + 1), size)};
  };
  for (std::uint32_t i = 0; i < oh; ++i)
    for (std::uint32_t j = 0; j < ow; ++j) {
      const auto [y0, y1] = bounds(i, h, oh);
      const auto [x0, x1] = bounds(j, w, ow);
      std::uint64_t sum = 0;
      for (auto y = y0; y < y1; ++y)
        for (auto x = x0; x < x1; ++x) {
          const std::uint8_t* px = &p[(y * w + x) * 4];
          sum += 77 * px[bgra ? 2 : 0] + 150 * px[1] + 29 * px[bgra ? 0 : 2];
        }
      out.push_back(static_cast<std::uint8_t>(std::min<std::uint64_t>(sum / (256 * (y1 - y0) * (x1 - x0)), 255)));
    }
  return out;
}

TEST(GreyDownscale, MatchesTheRuleOnRandomFrames) {
  struct Case {
    std::uint32_t width, height, out_width, out_height;
  };
  const Case cases[] = {{1280, 720, 320, 180}, {1283, 721, 320, 180}, {1920, 1080, 320, 180}, {7, 5, 3, 2},
                        {5, 3, 5, 3},          {3, 2, 7, 5},          {13, 1, 4, 1},          {1, 9, 1, 4},
                        {641, 479, 320, 239},  {6, 6, 1, 1},          {22, 11, 2, 1},         {24, 12, 2, 1},
                        {8, 16, 1, 1},         {1282, 720, 641, 180}};
  std::mt19937 random(7);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> pixels(std::size_t{c.width} * c.height * 4);
    for (auto& b : pixels) b = static_cast<std::uint8_t>(random());
    for (bool bgra : {false, true})
      EXPECT_EQ(downscaled(pixels, c.width, c.height, bgra, c.out_width, c.out_height),
                reference(pixels, c.width, c.height, bgra, c.out_width, c.out_height))
          << c.width << "x" << c.height << " to " << c.out_width << "x" << c.out_height << " bgra " << bgra;
  }
}

}  // namespace
}  // namespace kr::vision
