#pragma once
// Caption words, lines and what is on screen at a time.
//
// Captions are made from transcripts: every transcript item is a word or a
// short phrase with its start and end. The items become caption words, the
// words are broken into caption lines, and `caption_page_at` says which line
// is on screen at a time and how far each of its words has been revealed.
//
// Pure computations; nothing fails. Times are milliseconds in whatever time
// base the words were given in: the caption layers keep them in source time
// (the recording's), the subtitle files map them to output time themselves.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/editing/transcript.hpp"

namespace kr::engine {

// How a word comes onto the screen.
enum class WordEntrance : std::uint8_t { Appear, Fade, Slide };
// How the box behind a line grows as its words are revealed (drawn by the
// caption renderer).
enum class LineGrowth : std::uint8_t { EntireLine, LeftAnchored, Centered };

// The three caption animation settings of the captions section.
struct CaptionAnimation {
  bool word_by_word = false;  // words are revealed one by one, else a line at once
  WordEntrance entrance = WordEntrance::Appear;
  LineGrowth growth = LineGrowth::LeftAnchored;
};

struct CaptionWord {
  std::string text;  // trimmed, never empty
  double start_ms = 0;
  double end_ms = 0;  // never below start_ms unless a time is not a number
};

struct CaptionLine {
  std::vector<CaptionWord> words;  // at least one
  double start_ms = 0;             // the first word's start
  // The last word's end, held for up to 700 ms longer but never past the
  // next line's start.
  double end_ms = 0;
};

// One word of the line on screen.
struct CaptionWordState {
  std::string text;
  float reveal = 0;  // 0..1: how far the word's entrance has run
  float slide = 0;   // 0..1: the slide distance still to go (Slide entrance only)
  bool shown = false;    // the word's reveal time has been reached
  bool current = false;  // the latest word whose start has been reached
};

// What is on screen at one time.
struct CaptionPage {
  std::vector<CaptionWordState> words;  // one per word of the line, in order
  LineGrowth growth = LineGrowth::LeftAnchored;
};

// No limit on the words of a caption line.
inline constexpr std::size_t kNoWordLimit = std::numeric_limits<std::size_t>::max();
// The line limits of the caption layers: 42 characters with no word limit,
// or 24 characters and 4 words for the "highlight" caption style.
inline constexpr std::size_t kCaptionLineChars = 42;
inline constexpr std::size_t kHighlightLineChars = 24;
inline constexpr std::size_t kHighlightLineWords = 4;

// The settings from the texts of `wordsReveal`, `wordEntrance` and
// `lineGrowth`, compared exactly: word by word only for "word-by-word"; Fade
// for "fade" or "fade-in", Slide for "slide" or "slide-in", else Appear;
// EntireLine for "entire-line", Centered for "centered", else LeftAnchored.
CaptionAnimation caption_animation_kind(std::string_view words_reveal, std::string_view word_entrance,
                                        std::string_view line_growth);

// The caption word of one transcript item, `offset` ms later: none for an
// item whose text is only white space, nor for a "sound-label" item unless
// `show_sound_labels` (the captions setting `showSoundLabels`). The word ends
// at max(startMs, endMs), and a start that is not a number takes the end.
std::optional<CaptionWord> caption_word_of(const project::TranscriptItem& item, double offset,
                                           bool show_sound_labels);

// The caption words of a transcript's items, `offset` ms later (bringing
// them into the time base of the captions), sorted by start with a stable
// sort.
std::vector<CaptionWord> transcript_caption_words(std::span<const project::TranscriptItem> items,
                                                  double offset, bool show_sound_labels);

// Breaks `words` (sorted by start) into lines of at most `max_chars`
// characters (Unicode scalar values, one between words) and `max_words`
// words. A line also ends after a word that ends a sentence (. ! ? and their
// Arabic, Devanagari and CJK forms) and before a pause of more than 1200 ms.
// When more than half of the words begin with kana or a CJK ideograph, both
// limits become max_chars / 2 + 2. A word longer than the limit forms a line
// of its own. Each line is then held on screen for up to 700 ms after its
// last word ends, never past the next line's start.
std::vector<CaptionLine> caption_lines(std::span<const CaptionWord> words, std::size_t max_chars,
                                       std::size_t max_words);

// The line on screen at `t` (the last one starting at or before `t`, while
// `t` is before its end), with each word's reveal state: a word is revealed
// at its own start (word by word) or at the line's start, and a Fade or Slide
// entrance eases out over 160 ms. Absent when no line is on screen. `lines`
// must be in start order, as `caption_lines` gives them.
std::optional<CaptionPage> caption_page_at(std::span<const CaptionLine> lines, double t,
                                           const CaptionAnimation& animation);

}  // namespace kr::engine
