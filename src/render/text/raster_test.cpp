#include "render/text/raster.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "render/text/text_test_support.hpp"

namespace kr::render {
namespace {

TextFont sans(float size) { return *TextFont::of(FontChoice::SansSerif, size); }

std::vector<float> coverage_of(const TextFont& font, std::string_view text, float x, float y,
                               std::uint32_t w, std::uint32_t h) {
  std::vector<float> buffer(static_cast<std::size_t>(w) * h, 0.0f);
  rasterize_text(font, text, x, y, buffer, w, h);
  return buffer;
}

float total(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); }

TEST(BoxBlur, ExactValues) {
  std::vector<float> one(9 * 9, 0.0f);
  one[4 * 9 + 4] = 1.0f;
  std::vector<float> same = one;
  box_blur(same, 9, 9, 0);
  EXPECT_EQ(same, one);

  box_blur(one, 9, 9, 1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool inside = std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1;
      EXPECT_FLOAT_EQ(one[y * 9 + x], inside ? 1.0f / 9.0f : 0.0f) << x << "," << y;
    }

  // Edges fade as if surrounded by zeros: the divisor stays 2r + 1.
  std::vector<float> ones(5 * 1, 1.0f);
  box_blur(ones, 5, 1, 2);
  const float fifth = 1.0f / 5.0f;
  const float expected[] = {3 * fifth * fifth, 4 * fifth * fifth, 5 * fifth * fifth,
                            4 * fifth * fifth, 3 * fifth * fifth};
  for (int x = 0; x < 5; ++x) EXPECT_NEAR(ones[x], expected[x], 1e-6f) << x;
}

TEST(PixelRules, RoundedBoxAndBlendOver) {
  // A 10 × 10 box at the origin with radius 3.
  auto cov = [](float px, float py) { return rounded_box_coverage(px, py, 5, 5, 5, 5, 3); };
  EXPECT_FLOAT_EQ(cov(5, 5), 1.0f);
  EXPECT_FLOAT_EQ(cov(0.5f, 5), 1.0f);     // half a pixel inside a straight edge
  EXPECT_FLOAT_EQ(cov(0.0f, 5), 0.5f);     // on the edge
  EXPECT_FLOAT_EQ(cov(-1.0f, 5), 0.0f);
  EXPECT_LT(cov(0.5f, 0.5f), 0.05f);       // the rounded corner is cut away
  EXPECT_NEAR(cov(5 - 5 + 3 - 3 / std::sqrt(2.0f), 3 - 3 / std::sqrt(2.0f)), 0.5f, 1e-4f);

  std::uint8_t p[4] = {0, 0, 0, 0};
  blend_over(p, 0.5f, 1.0f, 0.5f, 0.0f);
  EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{128, 64, 0, 128}));  // 127.5 rounds up
  blend_over(p, 1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 0, 255, 255}));
  blend_over(p, 0.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 0, 255, 255}));
}

TEST(RasterizeText, DrawsInkWithinTheLineAndCutsAtTheEdges) {
  const TextFont font = sans(40);
  const float baseline = font.ascent();
  const auto full = coverage_of(font, "Hig", 2, baseline, 120, 48);
  EXPECT_GT(total(full), 100.0f);
  for (float v : full) EXPECT_LE(v, 1.0f);
  // Fully inked stems reach coverage 1.
  EXPECT_EQ(*std::max_element(full.begin(), full.end()), 1.0f);

  // Shifted 30 pixels left: the part inside is the same pixels moved, the
  // rest is cut off.
  const auto shifted = coverage_of(font, "Hig", 2 - 30, baseline, 120, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 90; ++x)
      EXPECT_NEAR(shifted[y * 120 + x], full[y * 120 + x + 30], 1e-4f) << x << "," << y;
  EXPECT_LT(total(shifted), total(full));

  // Entirely outside: nothing.
  EXPECT_EQ(total(coverage_of(font, "Hig", 500, baseline, 120, 48)), 0.0f);
  EXPECT_EQ(total(coverage_of(font, "Hig", 2, -200, 120, 48)), 0.0f);
  EXPECT_EQ(total(coverage_of(font, "Hig", -500, baseline, 120, 48)), 0.0f);
  // A space has no outline.
  EXPECT_EQ(total(coverage_of(font, "   ", 2, baseline, 120, 48)), 0.0f);

  // Overlapping glyphs add up but never exceed 1.
  auto twice = coverage_of(font, "Hig", 2, baseline, 120, 48);
  rasterize_text(font, "Hig", 2, baseline, twice, 120, 48);
  for (std::size_t i = 0; i < twice.size(); ++i) EXPECT_FLOAT_EQ(twice[i], std::min(2 * full[i], 1.0f));

  // An uncovered character draws the primary face's missing-glyph box.
  EXPECT_GT(total(coverage_of(font, "\uF8FF", 2, baseline, 60, 48)), 20.0f);
}

TEST(DrawTextLayer, OpacityBlurAndShadowMask) {
  const TextFont font = sans(40);
  const float y = font.ascent() + 10;
  TextImage empty = TextImage::transparent(200, 70);
  std::vector<float> mask(200 * 70, 0.0f);
  draw_text_layer(empty, mask, font, "Hello", 10, y, Rgba{1, 1, 1, 1}, 0.0f, 0);
  EXPECT_TRUE(testing::ink_box(empty).empty());
  EXPECT_EQ(total(mask), 0.0f);

  TextImage sharp = TextImage::transparent(200, 70);
  draw_text_layer(sharp, mask, font, "Hello", 10, y, Rgba{1, 0.5f, 0, 1}, 1.0f, 0);
  const auto sharp_ink = testing::ink_box(sharp);
  ASSERT_FALSE(sharp_ink.empty());
  // Premultiplied: no channel above alpha; the mask holds the drawn coverage.
  for (std::uint32_t py = 0; py < 70; ++py)
    for (std::uint32_t px = 0; px < 200; ++px) {
      const std::uint8_t* p = sharp.pixel(px, py);
      EXPECT_LE(p[0], p[3]);
      EXPECT_EQ(p[2], 0);
      EXPECT_NEAR(mask[py * 200 + px] * 255.0f, p[3], 0.5f + 1e-3f);
    }

  // Blur 10: three passes of radius 5 spread the ink up to 15 pixels further.
  TextImage blurred = TextImage::transparent(200, 70);
  draw_text_layer(blurred, {}, font, "Hello", 10, y, Rgba{1, 1, 1, 1}, 1.0f, 10);
  const auto blurred_ink = testing::ink_box(blurred);
  EXPECT_LT(blurred_ink.left, sharp_ink.left);
  EXPECT_GT(blurred_ink.right, sharp_ink.right);
  EXPECT_LE(sharp_ink.left - blurred_ink.left, 15u);
  std::uint8_t peak = 0;
  for (std::size_t i = 3; i < blurred.pixels.size(); i += 4) peak = std::max(peak, blurred.pixels[i]);
  EXPECT_LT(peak, 255);

  // Half opacity halves the alpha of fully covered pixels.
  TextImage half = TextImage::transparent(200, 70);
  draw_text_layer(half, {}, font, "Hello", 10, y, Rgba{1, 1, 1, 1}, 0.5f, 0);
  int full = 0;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i] == 1.0f) {
      EXPECT_EQ(half.pixels[i * 4 + 3], 128);
      ++full;
    }
  EXPECT_GT(full, 50);

  // A text partly past the right edge is cut off, not wrapped.
  TextImage cut = TextImage::transparent(60, 70);
  draw_text_layer(cut, {}, font, "Hello", 30, y, Rgba{1, 1, 1, 1}, 1.0f, 4);
  EXPECT_FALSE(testing::ink_box(cut).empty());
  EXPECT_GE(testing::ink_box(cut).left, 20u);
}

TEST(RasterizeText, MixedScriptsRenderToAPicture) {
  const TextFont font = sans(48);
  const std::string text = "Hello Мир ⌘⇧ नमस्ते 你好";
  const ShapedText shaped = shape_text(font, text);
  const auto width = static_cast<std::uint32_t>(std::ceil(shaped.width)) + 20;
  const auto height = static_cast<std::uint32_t>(std::ceil(line_metrics(font).height)) + 20;
  TextImage image = TextImage::transparent(width, height);
  for (std::uint32_t yy = 0; yy < height; ++yy)
    for (std::uint32_t xx = 0; xx < width; ++xx) blend_over(image.pixel(xx, yy), 1, 0.1f, 0.12f, 0.2f);
  draw_text_layer(image, {}, font, text, 10, 10 + font.ascent(), Rgba{1, 1, 1, 1}, 1, 0);

  // Ink in every part of the line: Latin, Cyrillic, key symbols, Devanagari, CJK.
  const auto runs = split_runs(font, text);
  for (const TextRun& run : runs) {
    if (text.substr(run.begin, run.end - run.begin) == " ") continue;
    const float x0 = 10 + shape_text(font, text.substr(0, run.begin)).width;
    const float x1 = 10 + shape_text(font, text.substr(0, run.end)).width;
    int bright = 0;
    for (auto xx = static_cast<std::uint32_t>(x0); xx < static_cast<std::uint32_t>(x1); ++xx)
      for (std::uint32_t yy = 0; yy < height; ++yy) bright += image.pixel(xx, yy)[0] > 200;
    EXPECT_GT(bright, 40) << text.substr(run.begin, run.end - run.begin);
  }
  const auto path = testing::picture_folder() / "mixed_scripts.png";
  ASSERT_TRUE(testing::write_png(path, image));
  EXPECT_EQ(testing::png_size(path), std::make_pair(width, height));
  std::cout << "picture: " << path.string() << "\n";
}

}  // namespace
}  // namespace kr::render
