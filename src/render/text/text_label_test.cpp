#include "render/text/text_label.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "render/text/text_test_support.hpp"

namespace kr::render {
namespace {

const Rgba kWhite{1, 1, 1, 1};

TitleRequest request(std::vector<TitleWord> words, float font_px = 100) {
  TitleRequest r;
  r.words = std::move(words);
  r.color = kWhite;
  r.accent_color = Rgba{1, 0.6f, 0.1f, 1};
  r.subtitle_color = Rgba{0.8f, 0.8f, 0.8f, 1};
  r.font_px = font_px;
  r.max_width = 2000;
  return r;
}

TitleWord word(std::string text, std::int64_t line = 0, float alpha = 1) {
  return TitleWord{std::move(text), line, false, alpha, 0};
}

float advance(std::string_view text, float size) {
  return shape_text(*TextFont::of(FontChoice::SansSerif, size), text).width;
}

TEST(TextLabel, SizeFormulas) {
  const float a = 100;
  const float sub_line = 0.42f * a * 1.35f;
  struct Case {
    const char* name;
    TitleRequest r;
    float width;
    float height;
  };
  TitleRequest margin = request({word("Hi")});
  margin.margin = 12;
  TitleRequest subtitles_only = request({});
  subtitles_only.subtitle_lines = {"First line", "Second"};
  subtitles_only.margin = -5;  // counts as 0
  TitleRequest both = request({word("Hi")});
  both.subtitle_lines = {"Below"};
  const Case cases[] = {
      {"one word", request({word("Hi")}), std::ceil(advance("Hi", a)), 112},
      {"margin", margin, std::ceil(advance("Hi", a) + 24), std::ceil(112 + 24.0f)},
      {"subtitles only, no gap", subtitles_only, std::ceil(advance("First line", 0.42f * a)),
       std::ceil(2 * sub_line)},
      {"title and subtitle", both, std::ceil(std::max(advance("Hi", a), advance("Below", 0.42f * a))), std::ceil(1 * sub_line + 1.12f * a + 0.3f * a)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = render_text_label(c.r);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(image->height, static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4);
  }
  EXPECT_FALSE(render_text_label(request({})));
  EXPECT_FALSE(render_text_label(request({word("Hi")}, 1.9f)));
}

TEST(TextLabel, LinesBreakAtKeysAndWrapWidth) {
  const float a = 40;
  const float w = advance("word", a);
  const float gap = space_advance(*TextFont::of(FontChoice::SansSerif, a));

  // Different line keys always break, even with room to spare.
  auto keyed = layout_text_label(request({word("word", 0), word("word", 7)}, a));
  ASSERT_TRUE(keyed);
  ASSERT_EQ(keyed->line_widths.size(), 2u);
  EXPECT_FLOAT_EQ(keyed->words[1].x, 0);

  // Two words fit in exactly their width plus a gap; a third wraps.
  TitleRequest wrap = request({word("word"), word("word"), word("word")}, a);
  wrap.max_width = 2 * w + gap + 0.01f;
  auto wrapped = layout_text_label(wrap);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->line_widths.size(), 2u);
  EXPECT_EQ(wrapped->words[1].line, 0u);
  EXPECT_FLOAT_EQ(wrapped->words[1].x, w + gap);
  EXPECT_EQ(wrapped->words[2].line, 1u);
  EXPECT_EQ(wrapped->height, static_cast<std::uint32_t>(std::ceil(2 * 1.12f * a)));

  // The wrap width never drops below 2a.
  TitleRequest narrow = request({word("i"), word("i"), word("i")}, a);
  narrow.max_width = 1;
  ASSERT_LT(3 * advance("i", a) + 2 * gap, 2 * a);
  EXPECT_EQ(layout_text_label(narrow)->line_widths.size(), 1u);

  // A word wider than the wrap width stands alone and is not cut.
  TitleRequest long_word = request({word("a"), word("Incomprehensibilities"), word("b")}, a);
  long_word.max_width = 100;
  auto alone = layout_text_label(long_word);
  ASSERT_EQ(alone->line_widths.size(), 3u);
  EXPECT_FLOAT_EQ(alone->line_widths[1], advance("Incomprehensibilities", a));
  EXPECT_GT(static_cast<float>(alone->width), 100.0f);
}

TEST(TextLabel, AlignmentAppliesToTitleAndSubtitleLines) {
  const float a = 50;
  TitleRequest r = request({word("A much longer line", 0), word("short", 1)}, a);
  r.words[0] = word("Amuchlongerline", 0);
  r.subtitle_lines = {"sub"};
  r.margin = 8;
  const float long_w = advance("Amuchlongerline", a);
  const float short_w = advance("short", a);
  const float sub_w = advance("sub", 0.42f * a);
  const float expected_short[] = {8, 8 + (long_w - short_w) / 2, 8 + long_w - short_w};
  const float expected_sub[] = {8, 8 + (long_w - sub_w) / 2, 8 + long_w - sub_w};
  for (std::uint8_t align = 0; align < 3; ++align) {
    r.align = align;
    const auto layout = layout_text_label(r);
    ASSERT_TRUE(layout);
    EXPECT_FLOAT_EQ(layout->words[0].x, 8);
    EXPECT_NEAR(layout->words[1].x, expected_short[align], 1e-3f) << int(align);
    EXPECT_NEAR(layout->subtitles[0].x, expected_sub[align], 1e-3f) << int(align);
    EXPECT_GT(layout->subtitles[0].baseline, layout->words[1].baseline + 0.3f * a);
  }
}

TEST(TextLabel, RightToLeftTitlesMirrorTheirWords) {
  const auto hebrew = layout_text_label(request({word("שלום"), word("עולם"), word("טוב")}, 40));
  ASSERT_TRUE(hebrew);
  EXPECT_TRUE(hebrew->right_to_left);
  EXPECT_NEAR(hebrew->words[2].x, 0, 1e-3f);
  EXPECT_GT(hebrew->words[0].x, hebrew->words[1].x);
  EXPECT_GT(hebrew->words[1].x, hebrew->words[2].x);
  EXPECT_NEAR(hebrew->words[0].x + hebrew->words[0].width, hebrew->line_widths[0], 1e-3f);

  // The first letter decides: digits and punctuation before it do not.
  EXPECT_TRUE(layout_text_label(request({word("3."), word("שלום")}, 40))->right_to_left);
  const auto english = layout_text_label(request({word("Hello"), word("שלום")}, 40));
  EXPECT_FALSE(english->right_to_left);
  EXPECT_LT(english->words[0].x, english->words[1].x);
}

TEST(TextLabel, InvisibleWordsLeaveNoTraceEvenInTheShadow) {
  // The second line's word is invisible; what it says must not matter.
  auto make = [](const char* hidden) {
    TitleRequest r = request({word("Visible", 0), word(hidden, 1, 0.0f)}, 60);
    r.shadow = true;
    r.words[1].blur = 8;
    return *render_text_label(r);
  };
  const TextImage a = make("ab");
  const TextImage b = make("xy");
  ASSERT_EQ(a.width, b.width);
  EXPECT_EQ(a.pixels, b.pixels);
  // Below the shadow's reach of the first line, the second line is empty.
  const auto ink = testing::ink_box(a);
  EXPECT_LT(ink.bottom, static_cast<std::uint32_t>(1.12f * 60 + 20));
}

TEST(TextLabel, ShadowDarkensAroundGlyphsAndKeepsOpaquePixels) {
  TitleRequest r = request({word("Shade")}, 60);
  r.margin = 20;
  const TextImage plain = *render_text_label(r);
  r.shadow = true;
  const TextImage shaded = *render_text_label(r);
  ASSERT_EQ(plain.pixels.size(), shaded.pixels.size());
  int gained = 0;
  for (std::size_t i = 0; i < plain.pixels.size(); i += 4) {
    if (plain.pixels[i + 3] == 255) {
      EXPECT_EQ(std::vector<int>(shaded.pixels.begin() + i, shaded.pixels.begin() + i + 4),
                std::vector<int>(plain.pixels.begin() + i, plain.pixels.begin() + i + 4));
    }
    if (plain.pixels[i + 3] == 0 && shaded.pixels[i + 3] > 0) {
      ++gained;
      EXPECT_EQ(shaded.pixels[i], 0);
      EXPECT_EQ(shaded.pixels[i + 1], 0);
      EXPECT_EQ(shaded.pixels[i + 2], 0);
    }
  }
  EXPECT_GT(gained, 100);

  // Blur widens a word's ink but never the picture.
  r.shadow = false;
  r.words[0].blur = 30;
  const TextImage blurred = *render_text_label(r);
  EXPECT_EQ(blurred.width, plain.width);
  EXPECT_EQ(blurred.height, plain.height);
}

TEST(TextLabel, CentredTwoLineTitleWithAccentSubtitleAndShadow) {
  TitleRequest r = request({word("Ship", 0), word("faster", 0), word("with", 1), word("Kestrova", 1)}, 96);
  r.words[3].accent = true;
  r.subtitle_lines = {"Screen recordings that explain themselves"};
  r.align = 1;
  r.margin = 0.6f * 96;
  r.shadow = true;
  r.max_width = 1600;
  const auto image = render_text_label(r);
  ASSERT_TRUE(image);
  const float a = 96;
  EXPECT_EQ(image->height, static_cast<std::uint32_t>(std::ceil(2 * r.margin + 0.42f * a * 1.35f +
                                                                2 * 1.12f * a + 0.3f * a)));
  // The accent word carries the accent colour.
  const auto layout = *layout_text_label(r);
  const auto& accent = layout.words[3];
  bool orange = false;
  for (auto x = static_cast<std::uint32_t>(accent.x); x < static_cast<std::uint32_t>(accent.x + accent.width); ++x)
    for (auto y = static_cast<std::uint32_t>(accent.baseline - 40); y < static_cast<std::uint32_t>(accent.baseline); ++y) {
      const std::uint8_t* p = image->pixel(x, y);
      orange = orange || (p[3] == 255 && p[0] == 255 && p[2] < 40);
    }
  EXPECT_TRUE(orange);
  // Composite over a mid grey so that the shadow shows.
  TextImage shown = TextImage::transparent(image->width, image->height);
  for (std::size_t i = 0; i < shown.pixels.size(); i += 4) {
    const float alpha = image->pixels[i + 3] / 255.0f;
    for (int c = 0; c < 3; ++c)
      shown.pixels[i + c] = static_cast<std::uint8_t>(image->pixels[i + c] + 90 * (1 - alpha) + 0.5f);
    shown.pixels[i + 3] = 255;
  }
  const auto path = testing::picture_folder() / "title_centred_accent_subtitle_shadow.png";
  ASSERT_TRUE(testing::write_png(path, shown));
  std::cout << "picture: " << path.string() << "\n";
}

}  // namespace
}  // namespace kr::render
