#include "render/resize.hpp"

#include <gtest/gtest.h>

namespace kr::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes solid(std::uint32_t w, std::uint32_t h, Bytes pixel) {
  Bytes out;
  for (std::uint64_t i = 0; i < std::uint64_t{w} * h; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

TEST(ResizeTriangle, KeepsASolidColourAtEverySize) {
  const Bytes source = solid(37, 23, {10, 200, 99, 255});
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{37, 23}, {5, 3}, {1, 1}, {100, 7}, {37, 1}, {1, 90}};
  for (const auto& [w, h] : sizes) {
    EXPECT_EQ(resize_triangle(source, 37, 23, 4, w, h), solid(w, h, {10, 200, 99, 255})) << w << " x " << h;
  }
}

TEST(ResizeTriangle, TheSameSizeGivesTheSamePixels) {
  Bytes source;
  for (int i = 0; i < 3 * 7 * 5; ++i) source.push_back(static_cast<std::uint8_t>(i * 37));
  EXPECT_EQ(resize_triangle(source, 7, 5, 3, 7, 5), source);
}

TEST(ResizeTriangle, AReductionAveragesEverySourcePixel) {
  // One-pixel stripes halved: a filter that sampled without widening would
  // keep one stripe colour; the widened triangle gives the mean grey.
  Bytes source;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) source.push_back(x % 2 ? 255 : 0);
  const Bytes half = resize_triangle(source, 64, 8, 1, 32, 4);
  ASSERT_EQ(half.size(), 32u * 4u);
  for (std::size_t i = 0; i < half.size(); ++i) {
    if (i % 32 == 0 || i % 32 == 31) continue;  // edges see one side only
    EXPECT_NEAR(half[i], 128, 1) << i;
  }
  // A step from black to white stays a monotonic ramp.
  Bytes step;
  for (int x = 0; x < 100; ++x) step.push_back(x < 50 ? 0 : 255);
  const Bytes small = resize_triangle(step, 100, 1, 1, 10, 1);
  EXPECT_EQ(small.front(), 0);
  EXPECT_EQ(small.back(), 255);
  EXPECT_TRUE(std::is_sorted(small.begin(), small.end()));
}

TEST(ResizeLanczos3, KeepsConstantsAndSharpensMoreThanTheTriangle) {
  // A solid icon from 256 to 32 (the tray icon's reduction) stays solid, alpha included.
  const Bytes source = solid(256, 256, {30, 144, 255, 200});
  EXPECT_EQ(resize_lanczos3(source, 256, 256, 4, 32, 32), solid(32, 32, {30, 144, 255, 200}));

  // A black-to-white step reduced 8 times: the Lanczos ramp is steeper (its
  // middle samples lie further from grey) and its lobes clamp at 0 and 255.
  Bytes step;
  for (int x = 0; x < 256; ++x) step.push_back(x < 128 ? 0 : 255);
  const Bytes lanczos = resize_lanczos3(step, 256, 1, 1, 32, 1);
  const Bytes triangle = resize_triangle(step, 256, 1, 1, 32, 1);
  EXPECT_EQ(lanczos.front(), 0);
  EXPECT_EQ(lanczos.back(), 255);
  EXPECT_LT(lanczos[15], triangle[15]);
  EXPECT_GT(lanczos[16], triangle[16]);
  EXPECT_NEAR(lanczos[15] + lanczos[16], 255, 2);  // symmetric about the edge
}

}  // namespace
}  // namespace kr::render
