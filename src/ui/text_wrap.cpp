#include "ui/text_wrap.hpp"

namespace kr::ui {
namespace {

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest start of `word` (at least one character) that fits in `width`:
// up to a "/" where one fits, else whole characters.
std::size_t fitting_cut(std::string_view word, float width, const TextMeasure& measure) {
  std::size_t last_fit = 0;
  std::size_t last_slash = 0;
  for (std::size_t end = 1; end <= word.size(); ++end) {
    if (end < word.size() && continuation_byte(word[end])) continue;
    if (measure(word.substr(0, end)) > width) break;
    last_fit = end;
    if (word[end - 1] == '/') last_slash = end;
  }
  if (last_slash > 0 && last_slash < word.size()) return last_slash;
  if (last_fit > 0) return last_fit;
  std::size_t one = 1;
  while (one < word.size() && continuation_byte(word[one])) ++one;
  return one;
}

void wrap_paragraph(std::string_view paragraph, float width, const TextMeasure& measure,
                    std::vector<std::string_view>& lines) {
  const char* const base = paragraph.data();
  std::size_t line_start = std::string_view::npos;  // none yet
  std::size_t line_end = 0;
  std::size_t at = 0;
  bool any = false;
  while (at < paragraph.size()) {
    if (paragraph[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t word_end = paragraph.find(' ', at);
    if (word_end == std::string_view::npos) word_end = paragraph.size();
    if (line_start != std::string_view::npos &&
        measure(std::string_view(base + line_start, word_end - line_start)) <= width) {
      line_end = word_end;
      at = word_end;
      continue;
    }
    if (line_start != std::string_view::npos) {
      lines.emplace_back(base + line_start, line_end - line_start);
      any = true;
    }
    // The word starts a line; one wider than a line is cut.
    std::string_view word(base + at, word_end - at);
    while (measure(word) > width && word.size() > 1) {
      const std::size_t cut = fitting_cut(word, width, measure);
      if (cut >= word.size()) break;
      lines.push_back(word.substr(0, cut));
      any = true;
      word.remove_prefix(cut);
    }
    line_start = static_cast<std::size_t>(word.data() - base);
    line_end = word_end;
    at = word_end;
  }
  if (line_start != std::string_view::npos) {
    lines.emplace_back(base + line_start, line_end - line_start);
  } else if (!any) {
    lines.emplace_back(base, 0);
  }
}

}  // namespace

std::vector<std::string_view> wrap_at_spaces(std::string_view text, float width, const TextMeasure& measure) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view paragraph = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (width <= 0) {
      lines.push_back(paragraph);
    } else {
      wrap_paragraph(paragraph, width, measure, lines);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string wrapped_text(std::string_view text, float width, const TextMeasure& measure) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  for (const std::string_view line : wrap_at_spaces(text, width, measure)) {
    if (!first) out.push_back('\n');
    out.append(line);
    first = false;
  }
  return out;
}

}  // namespace kr::ui
