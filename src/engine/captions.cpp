#include "engine/captions.hpp"

#include <algorithm>
#include <cmath>

#include "core/float_order.hpp"
#include "core/utf8.hpp"
#include "engine/caption_chars.hpp"

namespace kr::engine {

namespace {

// A pause longer than this between two words starts a new line.
constexpr double kLinePauseMs = 1200;
// How long a line stays after its last word, at most.
constexpr double kLineHoldMs = 700;
// The ease-out of a Fade or Slide entrance.
constexpr double kEntranceMs = 160;

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) core::next_code_point(text, i);
  return count;
}

// Kana and CJK ideographs.
bool is_cjk(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
}

// . ! ? and the Arabic question mark, the Devanagari danda, the ideographic
// full stop and the full-width exclamation and question marks.
bool is_sentence_end(char32_t c) {
  switch (c) {
    case U'.':
    case U'!':
    case U'?':
    case 0x061F:
    case 0x0964:
    case 0x3002:
    case 0xFF01:
    case 0xFF1F: return true;
    default: return false;
  }
}

CaptionLine close_line(std::vector<CaptionWord> words) {
  CaptionLine line;
  line.start_ms = words.front().start_ms;
  line.end_ms = words.back().end_ms;
  line.words = std::move(words);
  return line;
}

}  // namespace

CaptionAnimation caption_animation_kind(std::string_view words_reveal, std::string_view word_entrance,
                                        std::string_view line_growth) {
  CaptionAnimation animation;
  animation.word_by_word = words_reveal == "word-by-word";
  if (word_entrance == "fade" || word_entrance == "fade-in") {
    animation.entrance = WordEntrance::Fade;
  } else if (word_entrance == "slide" || word_entrance == "slide-in") {
    animation.entrance = WordEntrance::Slide;
  }
  if (line_growth == "entire-line") {
    animation.growth = LineGrowth::EntireLine;
  } else if (line_growth == "centered") {
    animation.growth = LineGrowth::Centered;
  }
  return animation;
}

std::optional<CaptionWord> caption_word_of(const project::TranscriptItem& item, double offset,
                                           bool show_sound_labels) {
  if (!show_sound_labels && item.type == project::kSoundLabelType) return std::nullopt;
  const std::string_view text = core::trim_unicode_white_space(item.text);
  if (text.empty()) return std::nullopt;
  const double start = std::isnan(item.startMs) ? item.endMs : item.startMs;
  // fmax takes the start when the end is not a number.
  return CaptionWord{std::string(text), start + offset, std::fmax(start, item.endMs) + offset};
}

std::vector<CaptionWord> transcript_caption_words(std::span<const project::TranscriptItem> items,
                                                  double offset, bool show_sound_labels) {
  std::vector<CaptionWord> words;
  words.reserve(items.size());
  for (const project::TranscriptItem& item : items) {
    if (auto word = caption_word_of(item, offset, show_sound_labels)) words.push_back(std::move(*word));
  }
  std::stable_sort(words.begin(), words.end(), [](const CaptionWord& a, const CaptionWord& b) {
    return core::float_total_less(a.start_ms, b.start_ms);
  });
  return words;
}

std::vector<CaptionLine> caption_lines(std::span<const CaptionWord> words, std::size_t max_chars,
                                       std::size_t max_words) {
  const auto cjk_words = std::count_if(words.begin(), words.end(),
                                       [](const CaptionWord& w) { return is_cjk(first_code_point(w.text)); });
  if (2 * static_cast<std::size_t>(cjk_words) > words.size()) {
    // CJK text carries more per character: halve the line, and let the word
    // limit follow, since such words are often single characters.
    max_chars = max_chars / 2 + 2;
    max_words = max_chars;
  }

  std::vector<CaptionLine> lines;
  std::vector<CaptionWord> open;
  std::size_t length = 0;
  for (const CaptionWord& word : words) {
    const std::size_t chars = scalar_count(word.text);
    if (!open.empty()) {
      const CaptionWord& last = open.back();
      if (length + 1 + chars > max_chars || open.size() >= max_words ||
          word.start_ms - last.end_ms > kLinePauseMs || is_sentence_end(last_code_point(last.text))) {
        lines.push_back(close_line(std::move(open)));
        open.clear();
      }
    }
    length = open.empty() ? chars : length + 1 + chars;
    open.push_back(word);
  }
  if (!open.empty()) lines.push_back(close_line(std::move(open)));

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double held = lines[i].end_ms + kLineHoldMs;
    // fmin takes the number when the next start is not one: no limit then.
    lines[i].end_ms = i + 1 < lines.size() ? std::fmin(held, lines[i + 1].start_ms) : held;
  }
  return lines;
}

std::optional<CaptionPage> caption_page_at(std::span<const CaptionLine> lines, double t,
                                           const CaptionAnimation& animation) {
  const auto after = std::partition_point(lines.begin(), lines.end(),
                                          [t](const CaptionLine& line) { return line.start_ms <= t; });
  if (after == lines.begin()) return std::nullopt;
  const CaptionLine& line = *(after - 1);
  if (!(t < line.end_ms)) return std::nullopt;

  const auto started = std::partition_point(line.words.begin(), line.words.end(),
                                            [t](const CaptionWord& word) { return word.start_ms <= t; });
  const auto heard = static_cast<std::size_t>(started - line.words.begin());

  CaptionPage page;
  page.growth = animation.growth;
  page.words.reserve(line.words.size());
  for (std::size_t i = 0; i < line.words.size(); ++i) {
    const CaptionWord& word = line.words[i];
    CaptionWordState state;
    state.text = word.text;
    state.current = i + 1 == heard;
    const double d = t - (animation.word_by_word ? word.start_ms : line.start_ms);
    if (d >= 0) {
      state.shown = true;
      if (animation.entrance == WordEntrance::Appear) {
        state.reveal = 1;
      } else {
        const auto p = static_cast<float>(std::clamp(d / kEntranceMs, 0.0, 1.0));
        state.reveal = 1.0f - (1.0f - p) * (1.0f - p);
        if (animation.entrance == WordEntrance::Slide) state.slide = 1.0f - state.reveal;
      }
    }
    page.words.push_back(std::move(state));
  }
  return page;
}

}  // namespace kr::engine
