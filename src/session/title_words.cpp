#include "session/title_words.hpp"

#include <cstddef>
#include <string>

#include "core/utf8.hpp"

namespace kr::session {
namespace {

struct AccentRun {
  bool open = false;

  // Reads one word as it stands in the text (asterisks included) and says
  // whether it is accented.
  bool read(std::string_view word) {
    const bool starts = word.front() == '*';
    const bool lone = word == "*";
    const bool ends = word.find('*', 1) != std::string_view::npos || (lone && open);
    const bool accented = starts || open;
    if (ends) {
      open = false;
    } else if (starts) {
      open = true;
    }
    return accented;
  }
};

}  // namespace

std::vector<render::TitleWord> split_accent_words(std::string_view text) {
  // Ill-formed bytes become U+FFFD first: the words must be well-formed for
  // the renderer, and removing an asterisk must never join stray bytes into a
  // new character (a white space, even).
  if (!core::is_valid_utf8(text)) {
    const std::string repaired = core::utf8_lossy(text);
    return split_accent_words(repaired);
  }
  std::vector<render::TitleWord> words;
  AccentRun run;
  std::int64_t line = 0;
  std::size_t word_start = 0;
  std::size_t i = 0;

  const auto end_word = [&](std::size_t word_end) {
    if (word_end == word_start) return;
    const std::string_view word = text.substr(word_start, word_end - word_start);
    const bool accent = run.read(word);
    std::string bare;
    bare.reserve(word.size());
    for (char c : word) {
      if (c != '*') bare += c;
    }
    if (!bare.empty()) words.push_back({std::move(bare), line, accent, 1.0f, 0.0f});
  };

  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t c = core::next_code_point(text, i);
    if (!core::is_unicode_white_space(c)) continue;
    end_word(at);
    word_start = i;
    // A line feed starts the next line; a carriage return before it is white
    // space like any other.
    if (c == U'\n') ++line;
  }
  end_word(text.size());
  return words;
}

}  // namespace kr::session
