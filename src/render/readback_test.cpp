#include "render/readback.hpp"

#include <gtest/gtest.h>

#include "render/testing/test_gpu.hpp"

namespace kr::render {
namespace {

FrameScene filled(float red, std::uint32_t width) {
  FrameScene scene;
  scene.width = width;
  scene.height = 3;
  scene.background = FrameBackground::Color{{red, 0, 1, 1}};
  scene.layers.push_back(Layer::Solid{std::nullopt, {0, 0, 1, 1}, {0, 1, 0, 1}, 0});  // marks the top-left
  return scene;
}

TEST(ReadBackRing, FramesComeOutInOrderAndMatchTheDirectReadBack) {
  const Gpu& gpu = testing::test_gpu();
  auto compositor = compositor_new(gpu);
  ASSERT_TRUE(compositor);
  ReadBackRing ring(gpu, 2);
  EXPECT_EQ(ring.start(*compositor).error().text(), "nothing rendered");
  EXPECT_FALSE(ring.finish());

  std::vector<std::vector<std::uint8_t>> direct;
  std::vector<ReadBackFrame> ringed;
  const std::uint32_t widths[] = {65, 65, 64, 300, 7};
  for (std::size_t i = 0; i < std::size(widths); ++i) {
    ASSERT_TRUE(composite_frame(*compositor, filled(static_cast<float>(i) / 8, widths[i])));
    direct.push_back(read_back_frame(*compositor).value());
    ASSERT_TRUE(ring.start(*compositor));
    if (ring.pending() == ring.depth()) {
      EXPECT_FALSE(ring.start(*compositor));  // full
      ringed.push_back(ring.finish().value());
    }
  }
  while (ring.pending() > 0) ringed.push_back(ring.finish().value());
  ASSERT_EQ(ringed.size(), direct.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    EXPECT_EQ(ringed[i].width, widths[i]);
    EXPECT_EQ(ringed[i].height, 3u);
    EXPECT_EQ(ringed[i].pixels, direct[i]) << i;
    EXPECT_EQ(ringed[i].pixels[1], 255);  // the top-left marker comes first
  }
}

}  // namespace
}  // namespace kr::render
