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

TEST(ReadBackRing, FramesComeOutInOrderAndMatchTheDirectReadBackInEveryMode) {
  const Gpu& gpu = testing::test_gpu();
  auto compositor = compositor_new(gpu);
  ASSERT_TRUE(compositor);
  for (const ReadBackMode mode : {ReadBackMode::Queued, ReadBackMode::Direct, ReadBackMode::Measured}) {
    SCOPED_TRACE(int(mode));
    ReadBackRing ring(gpu, 2, mode);
    auto fresh = compositor_new(gpu);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(ring.start(*fresh).error().text(), "nothing rendered");
    EXPECT_FALSE(ring.finish());

    // Sizes change on the way; the measured ring decides after a dozen frames.
    std::vector<std::vector<std::uint8_t>> direct;
    std::vector<ReadBackFrame> ringed;
    std::vector<std::uint32_t> widths = {65, 65, 64, 300, 7};
    for (int i = 0; i < 16; ++i) widths.push_back(96);
    for (std::size_t i = 0; i < widths.size(); ++i) {
      ASSERT_TRUE(composite_frame(*compositor, filled(static_cast<float>(i % 9) / 8, widths[i])));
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
    EXPECT_TRUE(ring.mode_chosen());
    EXPECT_NE(ring.mode(), ReadBackMode::Measured);
    if (mode != ReadBackMode::Measured) {
      EXPECT_EQ(ring.mode(), mode);
    }
  }
}

TEST(ReadBackRing, PixelsGivenBackAreUsedAgain) {
  const Gpu& gpu = testing::test_gpu();
  auto compositor = compositor_new(gpu);
  ASSERT_TRUE(compositor);
  for (const ReadBackMode mode : {ReadBackMode::Queued, ReadBackMode::Direct}) {
    ReadBackRing ring(gpu, 3, mode);
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(composite_frame(*compositor, filled(static_cast<float>(i % 9) / 8, 128)));
      ASSERT_TRUE(ring.start(*compositor));
      if (ring.pending() == ring.depth()) {
        ReadBackFrame frame = ring.finish().value();
        ring.buffers()->give_back(std::move(frame.pixels));
      }
    }
    // One buffer per frame in flight, and one more between finish and give-back.
    EXPECT_LE(ring.buffers()->made(), 4u) << int(mode);
  }
  PixelBufferPool pool(1);
  std::vector<std::uint8_t> a = pool.take(16);
  a[0] = 7;
  const std::uint8_t* address = a.data();
  pool.give_back(std::move(a));
  pool.give_back(std::vector<std::uint8_t>(16));  // beyond what it keeps: freed
  std::vector<std::uint8_t> b = pool.take(16);
  EXPECT_EQ(b.data(), address);
  EXPECT_EQ(b[0], 7);  // not filled again
  EXPECT_EQ(pool.made(), 1u);
}

}  // namespace
}  // namespace kr::render
