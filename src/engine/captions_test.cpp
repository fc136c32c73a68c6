#include "engine/captions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_test_support.hpp"

namespace kr::engine {
namespace {

using testing::line_of;

CaptionWord word(std::string text, double start, double end) { return {std::move(text), start, end}; }

// Words of 250 ms each, 50 ms apart, starting at 0.
std::vector<CaptionWord> spoken(std::initializer_list<const char*> texts) {
  std::vector<CaptionWord> words;
  double t = 0;
  for (const char* text : texts) {
    words.push_back(word(text, t, t + 250));
    t += 300;
  }
  return words;
}

// The texts of each line, joined with spaces.
std::vector<std::string> line_texts(const std::vector<CaptionLine>& lines) {
  std::vector<std::string> out;
  for (const CaptionLine& line : lines) {
    std::string text;
    for (const CaptionWord& w : line.words) text += (text.empty() ? "" : " ") + w.text;
    out.push_back(text);
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST(CaptionAnimationKind, ReadsTheSettingTextsExactly) {
  const CaptionAnimation a = caption_animation_kind("word-by-word", "slide-in", "centered");
  EXPECT_TRUE(a.word_by_word);
  EXPECT_EQ(a.entrance, WordEntrance::Slide);
  EXPECT_EQ(a.growth, LineGrowth::Centered);

  const CaptionAnimation b = caption_animation_kind("line-by-line", "appear", "left-anchored");
  EXPECT_FALSE(b.word_by_word);
  EXPECT_EQ(b.entrance, WordEntrance::Appear);
  EXPECT_EQ(b.growth, LineGrowth::LeftAnchored);

  EXPECT_EQ(caption_animation_kind("", "fade", "entire-line").growth, LineGrowth::EntireLine);
  EXPECT_EQ(caption_animation_kind("", "fade", "").entrance, WordEntrance::Fade);
  EXPECT_EQ(caption_animation_kind("", "fade-in", "").entrance, WordEntrance::Fade);
  EXPECT_EQ(caption_animation_kind("", "slide", "").entrance, WordEntrance::Slide);

  const CaptionAnimation odd = caption_animation_kind("WORD-BY-WORD", "zoom", "Centered");
  EXPECT_FALSE(odd.word_by_word);
  EXPECT_EQ(odd.entrance, WordEntrance::Appear);
  EXPECT_EQ(odd.growth, LineGrowth::LeftAnchored);
}

project::TranscriptItem item(std::string text, double start, double end,
                             std::optional<std::string> type = std::nullopt) {
  project::TranscriptItem out;
  out.text = std::move(text);
  out.startMs = start;
  out.endMs = end;
  out.type = std::move(type);
  return out;
}

TEST(TranscriptCaptionWords, TrimSkipOffsetAndSort) {
  const std::vector<project::TranscriptItem> items{
      item("  late\u3000", 3000, 3400),
      item(" \t ", 100, 200),
      item("[music]", 50, 900, "sound-label"),
      item("back", 1000, 900),
      item("first", 10, 40, "speech"),
      item("no start", NAN, 2500),
      item("tie", 1000, 1100),
  };
  const auto words = transcript_caption_words(items, 500, false);
  ASSERT_EQ(words.size(), 5u);
  const std::pair<const char*, std::pair<double, double>> expected[] = {
      {"first", {510, 540}}, {"back", {1500, 1500}}, {"tie", {1500, 1600}},
      {"no start", {3000, 3000}}, {"late", {3500, 3900}},
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].text, expected[i].first);
    EXPECT_EQ(words[i].start_ms, expected[i].second.first) << words[i].text;
    EXPECT_EQ(words[i].end_ms, expected[i].second.second) << words[i].text;
  }

  const auto with_labels = transcript_caption_words(items, 0, true);
  ASSERT_EQ(with_labels.size(), 6u);
  EXPECT_EQ(with_labels[1].text, "[music]");
  // Only the exact type text marks a sound label.
  EXPECT_TRUE(caption_word_of(item("x", 0, 1, "Sound-label"), 0, false));
}

TEST(CaptionLines, BreakAtTheLimitsPausesAndSentenceEnds) {
  struct Case {
    const char* what;
    std::vector<CaptionWord> words;
    std::size_t max_chars;
    std::size_t max_words;
    Texts lines;
  };
  const Case cases[] = {
      {"sentence end", spoken({"One", "two.", "Three"}), 42, kNoWordLimit, Texts{"One two.", "Three"}},
      {"every sentence end", spoken({"Why?", "Ja!", "x\xd8\x9f", "y\xe0\xa5\xa4", "z"}), 42, kNoWordLimit,
       Texts{"Why?", "Ja!", "x\xd8\x9f", "y\xe0\xa5\xa4", "z"}},
      {"word limit", spoken({"a", "b", "c", "d", "e"}), kHighlightLineChars, kHighlightLineWords,
       Texts{"a b c d", "e"}},
      // "aaaa bbbb" is 9 characters: exactly at the limit, a tenth breaks.
      {"character limit counts the gap", spoken({"aaaa", "bbbb", "c"}), 9, kNoWordLimit,
       Texts{"aaaa bbbb", "c"}},
      {"characters are scalar values", spoken({"ääää", "öööö"}), 9, kNoWordLimit, Texts{"ääää öööö"}},
      {"over-long word alone", spoken({"hi", std::string(50, 'x').c_str(), "yo"}), 42, kNoWordLimit,
       Texts{"hi", std::string(50, 'x'), "yo"}},
      {"pause of exactly 1200", {word("a", 0, 100), word("b", 1300, 1400)}, 42, kNoWordLimit, Texts{"a b"}},
      {"pause of 1200.5", {word("a", 0, 100), word("b", 1300.5, 1400)}, 42, kNoWordLimit, Texts{"a", "b"}},
      {"no words", {}, 42, kNoWordLimit, Texts{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_texts(caption_lines(c.words, c.max_chars, c.max_words)), c.lines) << c.what;
  }
}

TEST(CaptionLines, MostlyCjkWordsHalveTheLimits) {
  // 3 of 5 words are Japanese: the compact form's 4 words are lifted to
  // 24 / 2 + 2 = 14, so all five share a line.
  const auto mixed = spoken({"日本", "語", "ok", "です", "go"});
  EXPECT_EQ(line_texts(caption_lines(mixed, 24, 4)), Texts{"日本 語 ok です go"});
  // 42 becomes 23 characters and 23 words.
  std::vector<CaptionWord> long_japanese;
  for (int i = 0; i < 30; ++i) long_japanese.push_back(word("語", i * 100, i * 100 + 50));
  const auto lines = caption_lines(long_japanese, 42, kNoWordLimit);
  ASSERT_EQ(lines.size(), 3u);
  // 12 one-character words are 23 characters with their gaps.
  EXPECT_EQ(lines[0].words.size(), 12u);

  // Half is not more than half: the limits stay.
  EXPECT_EQ(caption_lines(spoken({"か", "か", "a", "b", "c", "d"}), 24, 4).size(), 2u);
}

TEST(CaptionLines, HoldLinesUpToTheNextStart) {
  const std::vector<CaptionWord> words{word("a.", 4000, 5000), word("b.", 5300, 5400), word("c", 7000, 7500)};
  const auto lines = caption_lines(words, 42, kNoWordLimit);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].start_ms, 4000);
  EXPECT_EQ(lines[0].end_ms, 5300);
  EXPECT_EQ(lines[1].end_ms, 6100);
  EXPECT_EQ(lines[2].end_ms, 8200);

  // A next start that is not a number sets no limit.
  const auto odd = caption_lines(std::vector{word("a.", 0, 100), word("b", NAN, 200)}, 42, kNoWordLimit);
  ASSERT_EQ(odd.size(), 2u);
  EXPECT_EQ(odd[0].end_ms, 800);
}

TEST(CaptionPageAt, FindsTheLineWithAnExclusiveEnd) {
  const std::vector<CaptionLine> lines{line_of({word("a", 1000, 1200), word("b", 1500, 1800)}, 2500),
                                       line_of({word("c", 3000, 3200)}, 3900)};
  const CaptionAnimation appear;
  EXPECT_FALSE(caption_page_at(lines, 999, appear));
  EXPECT_FALSE(caption_page_at(lines, 2500, appear));
  EXPECT_FALSE(caption_page_at(lines, 2800, appear));
  EXPECT_FALSE(caption_page_at(lines, NAN, appear));
  EXPECT_FALSE(caption_page_at({}, 1000, appear));

  const auto start = caption_page_at(lines, 1000, appear);
  ASSERT_TRUE(start);
  ASSERT_EQ(start->words.size(), 2u);
  EXPECT_EQ(start->words[0].text, "a");
  EXPECT_TRUE(start->words[0].current);
  EXPECT_FALSE(start->words[1].current);
  // Line by line: the whole line is shown at once.
  EXPECT_TRUE(start->words[1].shown);
  EXPECT_EQ(start->words[1].reveal, 1.0f);

  const auto later = caption_page_at(lines, 1600, appear);
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->words[0].current);
  EXPECT_TRUE(later->words[1].current);
  const auto next = caption_page_at(lines, 3899, appear);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->words[0].text, "c");
}

TEST(CaptionPageAt, EasesEntrancesOver160Ms) {
  const std::vector<CaptionLine> lines{line_of({word("a", 1000, 1200), word("b", 1500, 1800)}, 2500)};

  // Line by line with Fade: every word has the line's reveal.
  CaptionAnimation fade = caption_animation_kind("line-by-line", "fade-in", "entire-line");
  auto page = caption_page_at(lines, 1080, fade);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->growth, LineGrowth::EntireLine);
  for (const CaptionWordState& w : page->words) {
    EXPECT_TRUE(w.shown);
    EXPECT_FLOAT_EQ(w.reveal, 0.75f);
    EXPECT_EQ(w.slide, 0.0f);
  }
  EXPECT_EQ(caption_page_at(lines, 1160, fade)->words[1].reveal, 1.0f);

  // Word by word with Slide: words not yet started are not shown.
  CaptionAnimation slide = caption_animation_kind("word-by-word", "slide", "");
  page = caption_page_at(lines, 1080, slide);
  ASSERT_TRUE(page);
  EXPECT_FLOAT_EQ(page->words[0].reveal, 0.75f);
  EXPECT_FLOAT_EQ(page->words[0].slide, 0.25f);
  EXPECT_FALSE(page->words[1].shown);
  EXPECT_EQ(page->words[1].reveal, 0.0f);
  EXPECT_EQ(page->words[1].slide, 0.0f);

  page = caption_page_at(lines, 1580, slide);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->words[0].reveal, 1.0f);
  EXPECT_EQ(page->words[0].slide, 0.0f);
  EXPECT_FLOAT_EQ(page->words[1].slide, 0.25f);
  EXPECT_TRUE(page->words[1].current);
}

}  // namespace
}  // namespace kr::engine
