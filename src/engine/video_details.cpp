#include "engine/video_details.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "engine/chapters.hpp"

namespace kr::engine {

namespace {

constexpr std::array<std::string_view, 105> kStopWords{
    "a",     "about",  "after",  "all",    "also",    "an",     "and",    "any",     "are",
    "as",    "at",     "be",     "because", "been",   "but",    "by",     "can",     "could",
    "did",   "do",     "does",   "doing",  "don't",   "for",    "from",   "get",     "going",
    "gonna", "got",    "had",    "has",    "have",    "here",   "how",    "i",       "i'm",
    "if",    "in",     "into",   "is",     "it",      "it's",   "its",    "just",    "know",
    "let's", "like",   "make",   "me",     "more",    "my",     "new",    "no",      "not",
    "now",   "of",     "ok",     "okay",   "on",      "one",    "or",     "our",     "out",
    "really", "recording", "right", "see", "so",      "some",   "that",   "that's",  "the",
    "their", "them",   "then",   "there",  "these",   "they",   "this",   "to",      "uh",
    "um",    "untitled", "up",   "us",     "use",     "very",   "video",  "want",    "was",
    "we",    "we're",  "well",   "were",   "what",    "when",   "where",  "which",   "will",
    "with",  "would",  "yeah",   "you",    "you're",  "your",
};
static_assert(std::is_sorted(kStopWords.begin(), kStopWords.end()));

constexpr std::string_view kEllipsis = "\u2026";

// The text before its last space; the whole text when it has none.
std::string_view before_last_space(std::string_view text) {
  const std::size_t space = text.rfind(' ');
  return space == std::string_view::npos ? text : text.substr(0, space);
}

// The pieces between runs of Unicode white space, joined by single spaces.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool gap = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t c = core::next_code_point(text, i);
    if (core::is_unicode_white_space(c)) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(text.substr(at, i - at));
  }
  return out;
}

bool is_word_char(char32_t c) {
  if (c == '\'' || c == '-' || c == '+' || c == '#') return true;
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
         (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool is_stop_word(std::string_view word) {
  return std::binary_search(kStopWords.begin(), kStopWords.end(), word);
}

bool all_ascii_digits(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Appends the candidate made of one run of word characters, if it is one.
void add_candidate(std::string_view run, std::vector<std::string>& out) {
  const std::size_t first = run.find_first_not_of("-'");
  if (first == std::string_view::npos) return;
  run = run.substr(first, run.find_last_not_of("-'") - first + 1);
  std::string word = core::unicode_lower(run);
  if (core::utf8_char_count(word) < 3 || is_stop_word(word) || all_ascii_digits(word)) return;
  out.push_back(std::move(word));
}

// The spoken text shortened to whole sentences (see local_video_details).
std::string description_text(std::string_view transcript) {
  const std::string text = collapse_white_space(transcript);
  if (core::utf8_char_count(text) <= kDescriptionChars) return text;

  std::vector<std::string_view> sentences;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.' || text[i] == '!' || text[i] == '?') {
      sentences.push_back(std::string_view(text).substr(begin, i + 1 - begin));
      begin = i + 1;
    }
  }
  if (begin < text.size()) sentences.push_back(std::string_view(text).substr(begin));

  std::string taken(sentences.front());
  std::size_t taken_chars = core::utf8_char_count(taken);
  for (std::size_t k = 1; k < sentences.size(); ++k) {
    const std::size_t next = core::utf8_char_count(sentences[k]);
    if (taken_chars + next > kDescriptionChars) break;
    taken.append(sentences[k]);
    taken_chars += next;
  }
  if (taken_chars > 320) {
    std::string_view cut = before_last_space(core::utf8_char_prefix(taken, kDescriptionChars));
    const std::size_t kept = cut.find_last_not_of(",:;");
    cut = cut.substr(0, kept == std::string_view::npos ? 0 : kept + 1);
    taken = std::string(cut) + std::string(kEllipsis);
  }
  return std::string(core::trim_unicode_white_space(taken));
}

// The transcript's words of at least 4 characters said at least 3 times,
// most frequent first, ties by first occurrence.
std::vector<std::string> frequent_words(std::string_view transcript) {
  struct Count {
    std::size_t count = 0;
    std::size_t first = 0;
  };
  const std::vector<std::string> words = keyword_words(transcript);
  std::unordered_map<std::string_view, Count> counts;
  std::vector<std::string_view> order;
  for (std::size_t i = 0; i < words.size(); ++i) {
    auto [entry, fresh] = counts.try_emplace(words[i], Count{0, i});
    if (fresh) order.push_back(words[i]);
    ++entry->second.count;
  }
  std::vector<std::string_view> kept;
  for (std::string_view word : order) {
    if (counts[word].count >= 3 && core::utf8_char_count(word) >= 4) kept.push_back(word);
  }
  // `order` is by first occurrence already, so a stable sort by count settles ties.
  std::stable_sort(kept.begin(), kept.end(), [&](std::string_view a, std::string_view b) {
    return counts[a].count > counts[b].count;
  });
  return {kept.begin(), kept.end()};
}

// The space among them: quotes that stand apart (" \u201C Title \u201D ") go too.
constexpr std::array<std::string_view, 4> kStrippedAtEnds{"\"", "\u201C", "\u201D", " "};

// `text` without the straight and curly double quotes standing at its ends,
// and the (collapsed) spaces between them.
std::string_view strip_double_quotes(std::string_view text) {
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (std::string_view quote : kStrippedAtEnds) {
      if (text.starts_with(quote)) {
        text.remove_prefix(quote.size());
        stripped = true;
      }
    }
  }
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (std::string_view quote : kStrippedAtEnds) {
      if (text.ends_with(quote)) {
        text.remove_suffix(quote.size());
        stripped = true;
      }
    }
  }
  return text;
}

}  // namespace

std::span<const std::string_view> stop_words() { return kStopWords; }

std::vector<std::string> keyword_words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t run_start = 0;
  bool in_run = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const bool word = is_word_char(core::next_code_point(text, i));
    if (word && !in_run) run_start = at;
    if (!word && in_run) add_candidate(text.substr(run_start, at - run_start), out);
    in_run = word;
  }
  if (in_run) add_candidate(text.substr(run_start), out);
  return out;
}

VideoDetails local_video_details(const DetailsSource& source) {
  VideoDetails details;
  const std::string_view name = core::trim_unicode_white_space(source.name);
  details.title = name.empty() ? "Untitled" : std::string(name);
  details.description = append_chapters_block(description_text(source.transcript), source.chapters_text);

  const auto add_tags = [&](const std::vector<std::string>& words) {
    for (const std::string& word : words) {
      if (details.tags.size() >= kMaxVideoTags) return;
      if (std::find(details.tags.begin(), details.tags.end(), word) == details.tags.end()) {
        details.tags.push_back(word);
      }
    }
  };
  add_tags(keyword_words(source.name));
  for (const std::string& title : source.chapter_titles) add_tags(keyword_words(title));
  add_tags(frequent_words(source.transcript));
  return details;
}

std::string tidy_video_title(std::string_view title) {
  const std::string collapsed = collapse_white_space(title);
  const std::string_view text = core::trim_unicode_white_space(strip_double_quotes(collapsed));
  if (core::utf8_char_count(text) <= kMaxTitleChars) return std::string(text);
  return std::string(before_last_space(core::utf8_char_prefix(text, kMaxTitleChars - 1))) + std::string(kEllipsis);
}

std::string format_video_details(const VideoDetails& details) {
  std::string out = "Title\n";
  out.append(core::trim_unicode_white_space(details.title));
  out += "\n\nDescription\n";
  out.append(core::trim_unicode_white_space(details.description));
  out += '\n';
  if (!details.tags.empty()) {
    out += "\nTags\n";
    for (std::size_t i = 0; i < details.tags.size(); ++i) {
      if (i > 0) out += ", ";
      out += details.tags[i];
    }
    out += '\n';
  }
  return out;
}

}  // namespace kr::engine
