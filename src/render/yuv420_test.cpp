#include "render/yuv420.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "render/compositor.hpp"
#include "render/readback.hpp"
#include "render/testing/test_frames.hpp"

namespace kr::render {
namespace {

using namespace testing;

TEST(Yuv420, ReferenceGivesTheBt709LimitedRangeLevels) {
  struct Case {
    std::array<std::uint8_t, 4> rgba;
    std::array<int, 3> yuv;
  };
  const Case cases[] = {
      {{0, 0, 0, 255}, {16, 128, 128}},       {{255, 255, 255, 255}, {235, 128, 128}},
      {{255, 0, 0, 255}, {63, 102, 240}},     {{0, 255, 0, 255}, {173, 42, 26}},
      {{0, 0, 255, 255}, {32, 240, 118}},     {{128, 128, 128, 255}, {126, 128, 128}},
      {{128, 0, 0, 128}, {39, 115, 184}},  // premultiplied colour is taken as stored
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 8 * 4; ++i) rgba.insert(rgba.end(), c.rgba.begin(), c.rgba.end());
    const std::vector<std::uint8_t> yuv = rgba_to_yuv420(rgba, 8, 4);
    ASSERT_EQ(yuv.size(), 48u);
    EXPECT_EQ(yuv[0], c.yuv[0]) << int(c.rgba[0]) << "," << int(c.rgba[1]) << "," << int(c.rgba[2]);
    EXPECT_EQ(yuv[32], c.yuv[1]);
    EXPECT_EQ(yuv[40], c.yuv[2]);
  }
}

TEST(Yuv420, OnlySizesOfTheLayoutConvert) {
  EXPECT_TRUE(yuv420_convertible(1920, 1080));
  EXPECT_TRUE(yuv420_convertible(8, 4));
  EXPECT_FALSE(yuv420_convertible(1918, 1080));
  EXPECT_FALSE(yuv420_convertible(1920, 1078));
  EXPECT_FALSE(yuv420_convertible(0, 4));
  EXPECT_EQ(yuv420_frame_bytes(1920, 1080), 3110400u);
}

// A frame with ramps, hard edges, a translucent solid and rounded corners,
// so that every plane and both chroma rows of a packed row show.
FrameScene busy_scene(std::uint32_t width, std::uint32_t height) {
  FrameScene scene = scene_of(width, height);
  FrameBackground::LinearGradient gradient;
  gradient.stops = {{{0.1f, 0.1f, 0.3f, 1}, 0}, {{0.9f, 0.3f, 0.2f, 1}, 0.6f}, {{1, 0.9f, 0.4f, 1}, 1}};
  scene.background = gradient;
  Layer::Textured screen;
  screen.texture = pattern(width / 2, height / 2);
  screen.rect = {width / 8.0, height / 8.0, width * 0.75, height * 0.75};
  screen.radius = 5;
  scene.layers.push_back(screen);
  scene.layers.push_back(Layer::Solid{std::nullopt, {width / 3.0, height / 3.0, width / 2.0, height / 2.0},
                                      {0.2f, 0.6f, 1, 0.5f}, 4});
  return scene;
}

TEST(Yuv420, TheGpuConversionEqualsTheReferenceAndReadsBackThroughTheRing) {
  Compositor compositor = new_compositor();
  EXPECT_EQ(convert_frame_to_yuv420(compositor).error().text(), "nothing rendered");
  ReadBackRing ring(test_gpu(), 2, ReadBackMode::Queued);
  // Sizes whose chroma planes end inside a packed row and on its end; the
  // size changes on the way.
  for (const auto& [width, height] : {std::pair{64u, 36u}, {320u, 180u}, {24u, 8u}, {320u, 180u}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const Bytes rgba = draw(compositor, busy_scene(width, height));
    ASSERT_TRUE(convert_frame_to_yuv420(compositor));
    ASSERT_EQ(compositor.yuv420_image().width(), width / 4);
    ASSERT_EQ(compositor.yuv420_image().height(), height * 3 / 2);
    ASSERT_TRUE(ring.start(compositor.yuv420_image()));
    auto frame = ring.finish();
    ASSERT_TRUE(frame) << frame.error().text();
    const std::vector<std::uint8_t> want = rgba_to_yuv420(rgba, width, height);
    ASSERT_EQ(frame->pixels.size(), want.size());
    int worst = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const int d = std::abs(int(frame->pixels[i]) - int(want[i]));
      worst = std::max(worst, d);
      differing += d > 0;
    }
    EXPECT_LE(worst, 1) << "the GPU's levels are the reference's, up to rounding";
    EXPECT_LT(differing, want.size() / 100);
  }
  // A frame of a size outside the layout is refused with a sentence.
  (void)draw(compositor, busy_scene(30, 8));
  const auto refused = convert_frame_to_yuv420(compositor);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "A 30 × 8 frame cannot be converted to planar YUV: its width must be a multiple of 8 and its height of 4.");
}

}  // namespace
}  // namespace kr::render
