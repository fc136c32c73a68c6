#include "render/yuva444p10.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "render/readback.hpp"
#include "render/testing/test_frames.hpp"

namespace kr::render {
namespace {

using namespace testing;

// Sample `i` of plane `plane` (Y, U, V, alpha) of a packed frame.
int sample(const Bytes& frame, std::size_t pixels, std::size_t plane, std::size_t i) {
  const std::size_t at = (plane * pixels + i) * 2;
  return frame[at] | frame[at + 1] << 8;
}

// The frame of `texture` converted on the GPU and read back through a ring.
Bytes convert_and_read(Yuva444p10Converter& converter, const GpuImage& texture) {
  auto planes = convert_to_yuva444p10(converter, texture);
  EXPECT_TRUE(planes) << planes.error().text();
  if (!planes) return {};
  EXPECT_EQ(planes->width(), texture.width() / 2);
  EXPECT_EQ(planes->height(), texture.height() * 4);
  ReadBackRing ring(test_gpu(), 1, ReadBackMode::Direct);
  EXPECT_TRUE(ring.start(*planes));
  auto frame = ring.finish();
  EXPECT_TRUE(frame) << frame.error().text();
  return frame ? std::move(frame->pixels) : Bytes{};
}

Yuva444p10Converter new_converter() {
  auto converter = yuva444p10_converter_new(test_gpu());
  EXPECT_TRUE(converter) << converter.error().text();
  return std::move(converter).value();
}

TEST(Yuva444p10, ColoursGiveTheBt709LimitedRangeLevelsOfTheirStraightColour) {
  struct Case {
    std::array<std::uint8_t, 4> rgba;  // premultiplied
    std::array<int, 4> levels;         // Y, U, V, alpha
  };
  const Case cases[] = {
      {{0, 0, 0, 255}, {64, 512, 512, 1023}},
      {{255, 255, 255, 255}, {940, 512, 512, 1023}},
      {{255, 0, 0, 255}, {250, 409, 960, 1023}},
      {{0, 255, 0, 255}, {691, 167, 105, 1023}},
      {{0, 0, 255, 255}, {127, 960, 471, 1023}},
      {{128, 128, 128, 255}, {504, 512, 512, 1023}},
      {{128, 0, 0, 128}, {250, 409, 960, 514}},  // straight red at half alpha
      {{10, 20, 30, 40}, {473, 648, 389, 160}},
      {{0, 0, 0, 0}, {64, 512, 512, 0}},  // transparent is black
      {{3, 3, 3, 1}, {940, 512, 512, 4}},  // brighter than its alpha: white
  };
  // Two rows, the second in the reverse order, so that both halves of
  // each plane show.
  const std::size_t n = std::size(cases);
  const auto at = [&](std::size_t i) -> const Case& { return i < n ? cases[i] : cases[2 * n - 1 - i]; };
  Bytes pixels;
  for (std::size_t i = 0; i < 2 * n; ++i) pixels.insert(pixels.end(), at(i).rgba.begin(), at(i).rgba.end());
  const auto width = static_cast<std::uint32_t>(n);
  const Bytes reference = rgba_to_yuva444p10(pixels, width, 2);
  Yuva444p10Converter converter = new_converter();
  const Bytes gpu = convert_and_read(converter, create_rgba_texture(test_gpu(), width, 2, pixels, "colours").value());
  ASSERT_EQ(gpu.size(), yuva444p10_frame_bytes(width, 2));
  for (std::size_t i = 0; i < 2 * n; ++i)
    for (std::size_t plane = 0; plane < 4; ++plane) {
      SCOPED_TRACE("pixel " + std::to_string(i) + ", plane " + std::to_string(plane));
      EXPECT_EQ(sample(reference, 2 * n, plane, i), at(i).levels[plane]);
      EXPECT_EQ(sample(gpu, 2 * n, plane, i), at(i).levels[plane]);
    }
}

// A drawn frame (ramps, edges, rounded corners, a translucent solid) and a
// translucent picture, at sizes that change on the way: the GPU's planes
// are the reference's within one level, and the texture returned before
// stays as it was while the next frame is converted.
TEST(Yuva444p10, FramesOnTheGpuEqualTheReferenceAndTakeTurnsInTwoTextures) {
  Compositor compositor = new_compositor();
  Yuva444p10Converter converter = new_converter();
  for (const auto& [width, height] : {std::pair{64u, 36u}, {322u, 182u}, {64u, 36u}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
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
    const Bytes drawn = draw(compositor, scene);
    const GpuImage translucent = pattern(width, height, true);
    const std::pair<GpuImage, Bytes> frames[] = {{compositor.target(), drawn},
                                                 {translucent, read_rgba_pixels(translucent).value()}};
    for (const auto& [texture, rgba] : frames) {
      const Bytes gpu = convert_and_read(converter, texture);
      const Bytes want = rgba_to_yuva444p10(rgba, width, height);
      ASSERT_EQ(gpu.size(), want.size());
      int worst = 0;
      for (std::size_t i = 0; i < want.size() / 2; ++i)
        worst = std::max(worst, std::abs(sample(gpu, 1, 0, i) - sample(want, 1, 0, i)));
      EXPECT_LE(worst, 1) << "the GPU's levels are the reference's, up to rounding";
    }
  }
  // The conversion before last is left alone by the last one.
  const GpuImage opaque = pattern(8, 4);
  auto a = convert_to_yuva444p10(converter, opaque);
  auto b = convert_to_yuva444p10(converter, pattern(8, 4, true));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->gl_name(), b->gl_name());
  EXPECT_EQ(read_rgba_pixels(*a).value(), rgba_to_yuva444p10(read_rgba_pixels(opaque).value(), 8, 4));
}

TEST(Yuva444p10, OnlyEvenWidthsWhosePlanesFitTheGpuConvert) {
  const Gpu& gpu = test_gpu();
  const std::uint32_t max = gpu.max_texture_size();
  EXPECT_TRUE(yuva444p10_convertible(gpu, 1920, 1080));
  EXPECT_TRUE(yuva444p10_convertible(gpu, 2, 2));
  EXPECT_TRUE(yuva444p10_convertible(gpu, 1920, max * 2));
  EXPECT_FALSE(yuva444p10_convertible(gpu, 1920, max * 2 + 2));
  EXPECT_FALSE(yuva444p10_convertible(gpu, 1919, 1080));
  EXPECT_FALSE(yuva444p10_convertible(gpu, 1920, 1079));
  EXPECT_FALSE(yuva444p10_convertible(gpu, 0, 1080));
  EXPECT_FALSE(yuva444p10_convertible(gpu, 1920, 0));
  EXPECT_EQ(yuva444p10_frame_bytes(1920, 1080), 16588800u);

  Yuva444p10Converter converter = new_converter();
  EXPECT_EQ(convert_to_yuva444p10(converter, GpuImage{}).error().text(), "nothing rendered");
  const auto refused = convert_to_yuva444p10(converter, flat({0, 0, 0, 255}, 4, 3));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "A 4 × 3 frame cannot be converted to 10-bit planes: its width and height must be even and half of each "
            "must fit the GPU's largest texture.");
}

}  // namespace
}  // namespace kr::render
