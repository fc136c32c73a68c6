// Masks over the screen and the backdrop effects of overlays: which masks
// draw when, how they land on the output, the colour sampled around a blur,
// and the backdrop blur and dimming.

#include "session/mask_layers.hpp"

#include <gtest/gtest.h>

#include "render/testing/test_gpu.hpp"

namespace kr::session {
namespace {

using render::MaskEffect;

// A frame of `width` x `height` pixels, all of one colour.
// With `white_corner`, the top-left pixel is white.
media::Frame solid_frame(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba,
                         bool white_corner = false) {
  std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[std::size_t{width} * height * 4]);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    std::copy(rgba.begin(), rgba.end(), pixels.get() + i * 4);
  if (white_corner) pixels[0] = pixels[1] = pixels[2] = 255;
  return media::Frame{.data = std::move(pixels), .time_ms = 0, .width = width, .height = height};
}

class Masks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::uint8_t> pixels(std::size_t{200} * 100 * 4, 255);
    auto texture = render::create_rgba_texture(render::testing::test_gpu(), 200, 100, pixels, "screen");
    ASSERT_TRUE(texture);
    screen_.texture = *texture;
    screen_.rect = {100, 50, 800, 400};
    screen_.radius = 12;
    screen_.uv = {0, 0, 1, 1};
    screen_.recording_width = 400;  // the texture is half the recording's size
    screen_.recording_height = 200;
    screen_.frame = &frame_;
  }

  static project::Mask mask(std::string type, std::vector<project::Rect> bounds) {
    project::Mask m;
    m.type = std::move(type);
    m.sourceStartMs = 1000;
    m.sourceEndMs = 2000;
    m.bounds = std::move(bounds);
    return m;
  }

  media::Frame frame_ = solid_frame(200, 100, {255, 0, 0, 255});
  MaskScreen screen_;
};

TEST_F(Masks, StartIncludedEndExcludedDisabledAndEmptySkipped) {
  project::Mask blur = mask("sensitive-data", {{0, 0, 40, 20}});
  const std::vector<project::Mask> one = {blur};
  EXPECT_EQ(mask_layers(one, 999, screen_).size(), 0u);
  EXPECT_EQ(mask_layers(one, 1000, screen_).size(), 1u);
  EXPECT_EQ(mask_layers(one, 2000, screen_).size(), 0u);
  blur.isDisabled = true;
  EXPECT_EQ(mask_layers(std::vector{blur}, 1500, screen_).size(), 0u);
  EXPECT_EQ(mask_layers(std::vector{mask("highlight", {})}, 1500, screen_).size(), 0u);
}

TEST_F(Masks, ABlurPerRectangleOnTheOutput) {
  project::Mask blur = mask("anything", {{40, 20, 80, 40}, {10, 10, 0, 30}, {200, 100, 100, 100}});
  blur.blur = 16;
  const auto layers = mask_layers(std::vector{blur}, 1500, screen_);
  ASSERT_EQ(layers.size(), 2u) << "the zero-width rectangle draws nothing";
  const auto& first = std::get<MaskEffect::Blur>(std::get<MaskEffect>(layers[0].kind).form);
  EXPECT_EQ(first.rect, (render::Rect{180, 90, 160, 80}));
  EXPECT_EQ(first.uv, (render::Rect{0.1, 0.1, 0.2, 0.2}));
  EXPECT_EQ(first.clip, render::kFullTexture);
  EXPECT_FLOAT_EQ(first.radius, 16) << "8 recording pixels at 2 output pixels each";
  EXPECT_FLOAT_EQ(first.blur, 8) << "recording pixels to texture pixels";
  EXPECT_FLOAT_EQ(first.tint, 0.5f);
  EXPECT_EQ(first.color, (render::Rgba{1, 0, 0, 1})) << "uniform red around it stays exactly red";
  EXPECT_EQ(first.texture, screen_.texture);
  const auto& second = std::get<MaskEffect::Blur>(std::get<MaskEffect>(layers[1].kind).form);
  EXPECT_EQ(second.rect, (render::Rect{500, 250, 200, 200}));

  // A screen part showing the right half: rectangles count from its origin,
  // in a picture half as wide.
  MaskScreen half = screen_;
  half.uv = {0.5, 0, 0.5, 1};
  const auto shifted = mask_layers(std::vector{mask("blur", {{40, 20, 80, 40}})}, 1500, half);
  const auto& part = std::get<MaskEffect::Blur>(std::get<MaskEffect>(shifted[0].kind).form);
  EXPECT_EQ(part.rect, (render::Rect{100 + 160, 50 + 40, 320, 80}));
  EXPECT_EQ(part.uv, (render::Rect{0.6, 0.1, 0.2, 0.2}));
  EXPECT_EQ(part.clip, (render::Rect{0.5, 0, 0.5, 1}));
}

TEST_F(Masks, AHighlightDimsAllButItsHoles) {
  project::Mask highlight = mask("highlight", {{0, 0, 200, 100}, {200, 100, 200, 100}});
  const auto dim_of = [&](double opacity) {
    highlight.highlightMaskOpacity = opacity;
    const auto layers = mask_layers(std::vector{highlight}, 1500, screen_);
    return std::get<MaskEffect::Highlight>(std::get<MaskEffect>(layers.at(0).kind).form);
  };
  const auto h = dim_of(0.6);
  EXPECT_FLOAT_EQ(h.dim, 0.6f);
  EXPECT_FLOAT_EQ(h.radius, 12);
  EXPECT_EQ(h.rect, (render::Rect{100, 50, 800, 400}));
  ASSERT_EQ(h.holes.size(), 2u);
  EXPECT_EQ(h.holes[1], (render::Rect{500, 250, 400, 200}));
  EXPECT_FLOAT_EQ(dim_of(1.5).dim, 1);
  EXPECT_FLOAT_EQ(dim_of(-0.2).dim, 0);
}

TEST(SurroundingColor, SamplesTheGrownEdgesClampedToThePicture) {
  const media::Frame frame = solid_frame(10, 10, {0, 0, 0, 255}, true);
  // A 1-pixel rectangle in the corner: its grown edges run from 0 to 3, and
  // 16 of the 100 samples land on the white pixel.
  const render::Rgba corner = surrounding_color(&frame, 10, 10, {0, 0, 0.1, 0.1});
  EXPECT_FLOAT_EQ(corner.r, 16 * 255 / 25500.0f);
  EXPECT_FLOAT_EQ(corner.a, 1);
  // Far from it, only black.
  EXPECT_EQ(surrounding_color(&frame, 10, 10, {0.5, 0.5, 0.2, 0.2}), (render::Rgba{0, 0, 0, 1}));
  // Without pixels: black.
  EXPECT_EQ(surrounding_color(nullptr, 10, 10, {0, 0, 1, 1}), (render::Rgba{0, 0, 0, 1}));
  media::Frame empty;
  EXPECT_EQ(surrounding_color(&empty, 10, 10, {0, 0, 1, 1}), (render::Rgba{0, 0, 0, 1}));
}

VisibleTrackItem item(double blur, double dim, float alpha) {
  VisibleTrackItem v;
  v.clip.backdropBlur = blur;
  v.clip.backdropDim = dim;
  v.anim.alpha = alpha;
  return v;
}

TEST_F(Masks, BackdropBlurThenDimming) {
  EXPECT_TRUE(backdrop_layers({}, screen_).empty());
  const std::vector<VisibleTrackItem> dims = {item(0, 0.5, 0.5), item(0, 1, 0.5)};
  const auto veil = backdrop_layers(dims, screen_);
  ASSERT_EQ(veil.size(), 1u);
  const auto& solid = std::get<render::Layer::Solid>(veil[0].kind);
  EXPECT_FLOAT_EQ(solid.color.a, 0.35f);
  EXPECT_EQ(solid.rect, (render::Rect{100, 50, 800, 400}));
  EXPECT_FLOAT_EQ(solid.radius, 12);
  EXPECT_FALSE(solid.shadow);

  const std::vector<VisibleTrackItem> both = {item(2, 0, 1), item(0.2, 0.5, 1)};
  const auto layers = backdrop_layers(both, screen_);
  ASSERT_EQ(layers.size(), 2u);
  const auto& blur = std::get<MaskEffect::Blur>(std::get<MaskEffect>(layers[0].kind).form);
  EXPECT_FLOAT_EQ(blur.blur, 28 * 100 / 1000.0f) << "clamped to 1: 28 texture pixels per 1000 rows";
  EXPECT_FLOAT_EQ(blur.tint, 0);
  EXPECT_EQ(blur.uv, render::kFullTexture);
  EXPECT_TRUE(std::holds_alternative<render::Layer::Solid>(layers[1].kind));
}

}  // namespace
}  // namespace kr::session
