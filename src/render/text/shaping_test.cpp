#include "render/text/shaping.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/testing/temp_folder.hpp"
#include "render/text/text_test_support.hpp"

namespace kr::render {
namespace {

constexpr const char* kSample = "Hello Мир ⌘⇧ नमस्ते 你好";

TextFont sans(float size = 40) { return *TextFont::of(FontChoice::SansSerif, size); }

// The runs of `text` as (text, face) pairs.
std::vector<std::pair<std::string, const FontFace*>> runs_of(const TextFont& font,
                                                             std::string_view text) {
  std::vector<std::pair<std::string, const FontFace*>> out;
  for (const TextRun& run : split_runs(font, text))
    out.emplace_back(std::string(text.substr(run.begin, run.end - run.begin)), run.face);
  return out;
}

TEST(Shaping, RunsFollowCoverage) {
  for (FontChoice family : {FontChoice::SansSerif, FontChoice::Serif, FontChoice::Mono, FontChoice::Heavy}) {
    const TextFont font = *TextFont::of(family, 30);
    const auto& f = font.faces;
    using Runs = std::vector<std::pair<std::string, const FontFace*>>;
    const std::pair<const char*, Runs> cases[] = {
        {"Hello, World 42! (ok?) \"x\" café", {{"Hello, World 42! (ok?) \"x\" café", f[0]}}},
        // Each space stays in the run it follows.
        {"one Мир two", {{"one ", f[0]}, {"Мир ", f[2]}, {"two", f[0]}}},
        {"Łódź", {{"Ł", f[1]}, {"ó", f[0]}, {"d", f[0]}, {"ź", f[1]}}},
        {"⌘K", {{"⌘", f[3]}, {"K", f[0]}}},
    };
    for (const auto& [text, expected] : cases) {
      SCOPED_TRACE(text);
      Runs actual = runs_of(font, text);
      // Merge neighbouring runs of one face for comparison ("ó" and "d" both
      // latin are one run in the shaper's terms too).
      Runs merged;
      for (auto& run : expected) {
        if (!merged.empty() && merged.back().second == run.second) merged.back().first += run.first;
        else merged.push_back(run);
      }
      EXPECT_EQ(actual, merged);
    }
  }
}

TEST(Shaping, MixedScriptsTakeEmbeddedSubsetsThenFallbacks) {
  const TextFont font = sans();
  const auto runs = runs_of(font, kSample);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0], std::make_pair(std::string("Hello "), font.faces[0]));
  EXPECT_EQ(runs[1], std::make_pair(std::string("Мир "), font.faces[2]));
  EXPECT_EQ(runs[2], std::make_pair(std::string("⌘⇧"), font.faces[3]));
  EXPECT_EQ(runs[3], std::make_pair(std::string(" "), font.faces[0]));
  EXPECT_EQ(runs[4].first, "नमस्ते ");
  EXPECT_EQ(runs[4].second->family_name(), "Noto Sans Devanagari");
  EXPECT_EQ(runs[5].first, "你好");
  EXPECT_EQ(runs[5].second->family_name(), "Noto Sans CJK SC");

  const ShapedText shaped = shape_text(font, kSample);
  EXPECT_GT(shaped.width, 0);
  for (const PositionedGlyph& g : shaped.glyphs) EXPECT_NE(g.glyph, 0) << "every glyph is covered";
  // Devanagari conjuncts shape into fewer glyphs than characters.
  std::size_t deva = 0;
  for (const PositionedGlyph& g : shaped.glyphs) deva += g.face == runs[4].second;
  EXPECT_LT(deva, 7u);
}

TEST(Shaping, JoinersStayInTheRunAndUncoveredCharactersUseThePrimaryFace) {
  const TextFont font = sans();
  // U+200D between two CJK characters: the joiner does not open a run of its own.
  const auto joined = runs_of(font, "你\u200D好");
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].first, "你\u200D好");
  const auto after_latin = runs_of(font, "a\u200Cb");
  ASSERT_EQ(after_latin.size(), 1u);

  // Two characters no face covers: each opens a run of its own with the
  // primary face (whose missing glyph draws them), and the text goes on.
  const std::string text = "a\uF8FF\uF8FEb";
  const auto runs = runs_of(font, text);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1], std::make_pair(std::string("\uF8FF"), &font.primary()));
  EXPECT_EQ(runs[2], std::make_pair(std::string("\uF8FEb"), &font.primary()));
  const ShapedText shaped = shape_text(font, text);
  ASSERT_EQ(shaped.glyphs.size(), 4u);
  EXPECT_EQ(shaped.glyphs[1].glyph, 0);
  EXPECT_EQ(shaped.glyphs[2].glyph, 0);
  EXPECT_GT(shaped.glyphs[3].x, shaped.glyphs[2].x);
}

TEST(Shaping, SizesScaleLinearly) {
  for (const char* text : {"Hello World", kSample}) {
    const float w20 = shape_text(sans(20), text).width;
    const float w40 = shape_text(sans(40), text).width;
    EXPECT_GT(w20, 0);
    EXPECT_NEAR(w40, 2 * w20, 1e-3f * w40) << text;
  }
  // The space advance follows the same size convention.
  EXPECT_NEAR(space_advance(sans(40)), 2 * space_advance(sans(20)), 1e-4f);
  EXPECT_NEAR(shape_text(sans(40), " ").width, space_advance(sans(40)), 1e-4f);
  // A fallback glyph is drawn at the primary face's em size.
  const TextFont font = sans(40);
  const auto runs = split_runs(font, "你");
  EXPECT_FLOAT_EQ(font.face_scale(*runs[0].face) * static_cast<float>(runs[0].face->units_per_em()),
                  font.em_size());
}

TEST(Shaping, WordGapsAndMeasuring) {
  const TextFont font = sans(30);
  const float space = space_advance(font);
  const std::tuple<const char*, const char*, float> gaps[] = {
      {"你好", "世界", 0},     {"こんにちは", "世界", 0}, {"你好", "world", space},
      {"hello", "世界", space}, {"hello", "world", space}, {"", "世界", space},
      {"你好", "", space},
  };
  for (const auto& [a, b, gap] : gaps) EXPECT_FLOAT_EQ(word_gap(font, a, b), gap) << a << "|" << b;

  const std::vector<std::string> words = {"Hello", "你好", "世界", "end"};
  const WordWidths m = measure_words(words, font);
  ASSERT_EQ(m.widths.size(), 4u);
  float sum = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_FLOAT_EQ(m.widths[i], shape_text(font, words[i]).width);
    sum += m.widths[i];
  }
  EXPECT_FLOAT_EQ(m.total, sum + 2 * space);
  EXPECT_EQ(measure_words({}, font).total, 0);
  EXPECT_TRUE(measure_words({}, font).widths.empty());
}

TEST(Shaping, ManyThreadsShapeAndFallBackAtOnce) {
  // A library of its own, so that the threads race on empty caches.
  const kr::test::TempFolder folder("kr-threads");
  auto db = FontDatabase::load(testing::write_font_config(folder.path(), testing::fixture_font_files()));
  ASSERT_TRUE(db);
  FontLibrary library([&]() -> const FontDatabase& { return **db; });
  const TextFont font = sans(24);
  const std::string texts[] = {kSample, "שלום עולם", "مرحبا", "こんにちは 안녕", "Ünïcödé ÐÞ"};

  std::vector<std::vector<std::uint16_t>> results(8 * std::size(texts));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < std::size(texts); ++k) {
        const std::string& text = texts[(k + t) % std::size(texts)];
        std::vector<std::uint16_t>& out = results[t * std::size(texts) + (k + t) % std::size(texts)];
        for (const PositionedGlyph& g : shape_text(font, text, library).glyphs) out.push_back(g.glyph);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < std::size(texts); ++k) {
    std::vector<std::uint16_t> expected;
    for (const PositionedGlyph& g : shape_text(font, texts[k], library).glyphs) expected.push_back(g.glyph);
    EXPECT_FALSE(expected.empty());
    for (int t = 0; t < 8; ++t) EXPECT_EQ(results[t * std::size(texts) + k], expected) << texts[k];
  }
  // Every database face was parsed at most once however many threads asked.
  EXPECT_LE(library.stats().face_parses, library.database().size());
  db->reset();
}

}  // namespace
}  // namespace kr::render
