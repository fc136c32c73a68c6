#include "render/text/caption_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "render/text/text_test_support.hpp"

namespace kr::render {
namespace {

CaptionText caption(std::vector<std::string> words, float font_px = 40) {
  CaptionText c;
  for (std::string& w : words) c.words.push_back({std::move(w), 1, 0, true, false});
  c.text_color = Rgba{1, 1, 1, 1};
  c.highlight_color = Rgba{250 / 255.0f, 74 / 255.0f, 50 / 255.0f, 1};
  c.background = Rgba{0, 0, 0, 0.78f};
  c.font_px = font_px;
  c.max_width = 4000;
  return c;
}

TextFont sans(float size) { return *TextFont::of(FontChoice::SansSerif, size); }

TEST(CaptionText, SizeFormulas) {
  for (float o : {20.0f, 40.0f, 100.0f}) {
    SCOPED_TRACE(o);
    const CaptionText c = caption({"Hello", "there", "world"}, o);
    const auto layout = layout_caption_text(c);
    const auto image = render_caption_text(c);
    ASSERT_TRUE(layout && image);
    const WordWidths m = measure_words(std::vector<std::string>{"Hello", "there", "world"}, sans(o));
    EXPECT_EQ(image->width, static_cast<std::uint32_t>(std::ceil(m.total + 2 * 0.45f * o)));
    const float box = 0.28f * o + 0.28f * o + line_metrics(sans(o)).height;
    EXPECT_FLOAT_EQ(layout->box_height, box);
    EXPECT_EQ(image->height, static_cast<std::uint32_t>(std::ceil(0.35f * o + box)));
    EXPECT_FLOAT_EQ(layout->x[0], 0.45f * o);
    EXPECT_FLOAT_EQ(layout->x[1], layout->x[0] + m.widths[0] + space_advance(sans(o)));
    // The band under the box stays transparent when nothing rises into it.
    for (auto y = static_cast<std::uint32_t>(std::ceil(box)); y < image->height; ++y)
      for (std::uint32_t x = 0; x < image->width; ++x) ASSERT_EQ(image->pixel(x, y)[3], 0);
  }
  EXPECT_FALSE(render_caption_text(caption({})));
  EXPECT_FALSE(render_caption_text(caption({"Hi"}, 1.5f)));
  CaptionText hidden = caption({"Hi"});
  hidden.words[0].shown = false;
  EXPECT_FALSE(render_caption_text(hidden));
}

TEST(CaptionText, WordsNotShownChangeNothing) {
  CaptionText with = caption({"one", "two", "three"});
  with.words[1].shown = false;
  with.words[1].active = true;
  const CaptionText without = caption({"one", "three"});
  const auto a = render_caption_text(with);
  const auto b = render_caption_text(without);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->width, b->width);
  EXPECT_EQ(a->pixels, b->pixels);
}

TEST(CaptionText, ShrinksToTheWidthButNotBelowAFifth) {
  const CaptionText wide = caption({"A", "caption", "that", "is", "too", "wide"}, 40);
  const float w = measure_words(std::vector<std::string>{"A", "caption", "that", "is", "too", "wide"}, sans(40)).total;
  CaptionText fit = wide;
  fit.max_width = 0.5f * w + 36;
  const auto fitted = layout_caption_text(fit);
  EXPECT_FLOAT_EQ(fitted->size, 40 * ((fit.max_width - 36) / w));
  EXPECT_LE(static_cast<float>(fitted->width), fit.max_width + 1);

  CaptionText floor = wide;
  floor.max_width = 10;
  const auto floored = layout_caption_text(floor);
  EXPECT_FLOAT_EQ(floored->size, 8);
  EXPECT_GT(floored->width, 10u);

  // Already narrow enough: untouched.
  EXPECT_FLOAT_EQ(layout_caption_text(wide)->size, 40);
}

TEST(CaptionText, CjkWordsStandWithoutAGap) {
  const auto jp = layout_caption_text(caption({"こんにちは", "世界"}));
  EXPECT_FLOAT_EQ(jp->x[1], jp->x[0] + jp->widths[0]);
  const auto mixed = layout_caption_text(caption({"こんにちは", "world"}));
  EXPECT_FLOAT_EQ(mixed->x[1], mixed->x[0] + mixed->widths[0] + space_advance(sans(40)));
}

TEST(CaptionText, RightToLeftCaptionsReverseTheirWordsAndDoNotGrow) {
  CaptionText c = caption({"שלום", "לכולם", "היום"});
  c.grow = true;
  c.words[2].alpha = 0;
  const auto layout = layout_caption_text(c);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->right_to_left);
  EXPECT_FALSE(layout->grow);
  ASSERT_EQ(layout->words.size(), 3u);
  EXPECT_EQ(layout->words[0].text, "היום");
  EXPECT_EQ(layout->words[2].text, "שלום");
  EXPECT_FLOAT_EQ(layout->box_right, static_cast<float>(layout->width));

  EXPECT_FALSE(layout_caption_text(caption({"Hello", "שלום"}))->right_to_left);
}

TEST(CaptionText, BoxGrowsWithTheRevealedWords) {
  CaptionText c = caption({"one", "two", "three"});
  for (auto& w : c.words) w.alpha = 0;
  const float pad = 0.45f * 40;
  const auto still = render_caption_text(c);
  c.grow = true;
  const auto grown = render_caption_text(c);
  ASSERT_TRUE(still && grown);
  const std::uint32_t mid = static_cast<std::uint32_t>(layout_caption_text(c)->box_height / 2);
  // All words hidden: the full-width box without growth, 2 × pad with it; no text.
  EXPECT_GT(still->pixel(still->width - 3, mid)[3], 150);
  EXPECT_EQ(grown->pixel(static_cast<std::uint32_t>(2 * pad) + 2, mid)[3], 0);
  EXPECT_GT(grown->pixel(static_cast<std::uint32_t>(pad), mid)[3], 150);
  for (std::size_t i = 0; i < still->pixels.size(); i += 4) ASSERT_LE(still->pixels[i], 1);

  c.words[0].alpha = 1;
  c.words[1].alpha = 0.5f;
  const auto two = layout_caption_text(c);
  EXPECT_FLOAT_EQ(two->box_right, two->x[1] + two->widths[1] + pad);
}

TEST(CaptionText, ActiveWordTakesTheHighlightColourOrABox) {
  CaptionText c = caption({"say", "this", "now"}, 50);
  c.background = Rgba{0, 0, 0, 0};
  c.words[1].active = true;
  const auto layout = *layout_caption_text(c);
  auto has_red = [&](const TextImage& image, float x0, float x1) {
    int red = 0;
    for (auto x = static_cast<std::uint32_t>(std::max(x0, 0.0f)); x < static_cast<std::uint32_t>(x1); ++x)
      for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* p = image.pixel(x, y);
        red += p[3] > 200 && p[0] > 200 && p[1] < 120;
      }
    return red;
  };
  const float x1 = layout.x[1], w1 = layout.widths[1];
  const auto coloured = render_caption_text(c);
  EXPECT_GT(has_red(*coloured, x1, x1 + w1), 30) << "the active word in the highlight colour";
  EXPECT_EQ(has_red(*coloured, 0, layout.x[0] + layout.widths[0]), 0);

  c.highlight_box = true;
  const auto boxed = render_caption_text(c);
  // The box reaches 0.16 × size beyond the word on both sides; the word's own
  // pixels are white over it.
  EXPECT_GT(has_red(*boxed, x1 - 0.16f * 50 + 1, x1 + 1), 50);
  int white = 0;
  for (auto x = static_cast<std::uint32_t>(x1); x < static_cast<std::uint32_t>(x1 + w1); ++x)
    for (std::uint32_t y = 0; y < boxed->height; ++y) {
      const std::uint8_t* p = boxed->pixel(x, y);
      white += p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
  EXPECT_GT(white, 30);
}

TEST(CaptionText, HighlightStyleLine) {
  // The highlight style: no background box, a soft shadow, a box behind the
  // spoken word; the last word still entering from below.
  CaptionText c = caption({"Captions", "follow", "every", "word"}, 56);
  c.background = Rgba{0, 0, 0, 0};
  c.shadow = true;
  c.highlight_box = true;
  c.words[1].active = true;
  c.words[3].alpha = 0.5f;
  c.words[3].rise = 0.6f;
  const auto image = render_caption_text(c);
  ASSERT_TRUE(image);
  // The shadow darkens around the words: semi-transparent black pixels.
  int dark = 0;
  for (std::size_t i = 0; i < image->pixels.size(); i += 4)
    dark += image->pixels[i + 3] > 0 && image->pixels[i] == 0 && image->pixels[i + 1] == 0;
  EXPECT_GT(dark, 500);

  TextImage shown = TextImage::transparent(image->width, image->height);
  for (std::size_t i = 0; i < shown.pixels.size(); i += 4) {
    const float alpha = image->pixels[i + 3] / 255.0f;
    const int backdrop[3] = {70, 110, 160};
    for (int k = 0; k < 3; ++k)
      shown.pixels[i + k] = static_cast<std::uint8_t>(image->pixels[i + k] + backdrop[k] * (1 - alpha) + 0.5f);
    shown.pixels[i + 3] = 255;
  }
  const auto path = testing::picture_folder() / "caption_highlight_style.png";
  ASSERT_TRUE(testing::write_png(path, shown));
  std::cout << "picture: " << path.string() << "\n";
}

}  // namespace
}  // namespace kr::render
