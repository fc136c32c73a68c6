#include "speech/numbers.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <optional>

namespace kr::speech {
namespace {

constexpr std::array<std::string_view, 20> kSmall = {
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};

constexpr std::array<std::string_view, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                                    "fifty", "sixty", "seventy", "eighty", "ninety"};

struct Scale {
  std::uint64_t value;
  std::string_view word;
};
constexpr std::array<Scale, 5> kScales = {{{1'000'000'000'000ULL, "trillion"},
                                           {1'000'000'000ULL, "billion"},
                                           {1'000'000ULL, "million"},
                                           {1'000ULL, "thousand"},
                                           {100ULL, "hundred"}}};

struct Ordinal {
  std::string_view cardinal;
  std::string_view ordinal;
};
constexpr std::array<Ordinal, 7> kOrdinalExceptions = {{{"one", "first"},
                                                        {"two", "second"},
                                                        {"three", "third"},
                                                        {"five", "fifth"},
                                                        {"eight", "eighth"},
                                                        {"nine", "ninth"},
                                                        {"twelve", "twelfth"}}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void append(WordList& out, WordList&& more) {
  for (auto& word : more) out.push_back(std::move(word));
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (!is_digit(c)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void append_digit_names(WordList& out, std::string_view text) {
  for (char c : text)
    if (is_digit(c)) out.emplace_back(kSmall[static_cast<std::size_t>(c - '0')]);
}

WordList year_words(std::uint64_t n) {
  WordList out = under_hundred_words(n / 100);
  const std::uint64_t rest = n % 100;
  if (rest == 0) {
    out.emplace_back("hundred");
  } else {
    if (rest < 10) out.emplace_back("oh");
    append(out, under_hundred_words(rest));
  }
  return out;
}

void make_plural(WordList& words) {
  if (words.empty()) return;
  std::string& w = words.back();
  if (!w.empty() && w.back() == 'y') {
    w.pop_back();
    w += "ies";
  } else {
    w += "s";
  }
}

std::string ordinal_of(std::string_view tail) {
  for (const auto& e : kOrdinalExceptions)
    if (tail == e.cardinal) return std::string(e.ordinal);
  if (!tail.empty() && tail.back() == 'y') return std::string(tail.substr(0, tail.size() - 1)) + "ieth";
  return std::string(tail) + "th";
}

void make_ordinal(WordList& words) {
  if (words.empty()) return;
  std::string& w = words.back();
  const auto hyphen = w.rfind('-');
  if (hyphen == std::string::npos) {
    w = ordinal_of(w);
  } else {
    w = w.substr(0, hyphen + 1) + ordinal_of(std::string_view(w).substr(hyphen + 1));
  }
}

void apply_suffix(WordList& words, std::string_view suffix) {
  if (suffix.empty()) return;
  if (suffix.size() == 1) {
    switch (suffix[0]) {
      case '%': words.emplace_back("percent"); return;
      case 's': make_plural(words); return;
      case 'x': words.emplace_back("times"); return;
      default: words.emplace_back(suffix); return;
    }
  }
  if (suffix.size() == 2) {
    if (suffix == "\u00D7") {
      words.emplace_back("times");
      return;
    }
    if (suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th") {
      make_ordinal(words);
      return;
    }
  }
  words.emplace_back(suffix);
}

}  // namespace

WordList under_hundred_words(std::uint64_t n) {
  assert(n < 100);
  if (n < 20) return {std::string(kSmall[n])};
  std::string word(kTens[n / 10]);
  if (n % 10 != 0) {
    word += '-';
    word += kSmall[n % 10];
  }
  return {std::move(word)};
}

WordList integer_to_words(std::uint64_t n) {
  if (n < 100) return under_hundred_words(n);
  for (const auto& scale : kScales) {
    if (n < scale.value) continue;
    WordList out = integer_to_words(n / scale.value);
    out.emplace_back(scale.word);
    if (n % scale.value != 0) append(out, integer_to_words(n % scale.value));
    return out;
  }
  return {};  // not reached: every n of 100 or more has a scale
}

WordList number_to_words(std::string_view text) {
  if (const auto dot = text.find('.'); dot != std::string_view::npos) {
    WordList out = number_to_words(text.substr(0, dot));
    out.emplace_back("point");
    append_digit_names(out, text.substr(dot + 1));
    return out;
  }
  WordList out;
  const auto value = parse_u64(text);
  if (!value) {
    append_digit_names(out, text);
    return out;
  }
  const std::uint64_t n = *value;
  if (text.size() == 4 && n >= 1100 && n < 2100 && !(n >= 2000 && n <= 2009)) return year_words(n);
  return integer_to_words(n);
}

WordList expand_number_token(std::string_view token) {
  std::size_t prefix_end = 0;
  while (prefix_end < token.size()) {
    const char c = token[prefix_end];
    if (!is_digit(c) && c != ',' && c != '.' && c != ':') break;
    ++prefix_end;
  }
  const std::string_view prefix = token.substr(0, prefix_end);
  WordList words;
  if (const auto colon = prefix.find(':'); colon != std::string_view::npos) {
    const std::string_view minutes = prefix.substr(colon + 1);
    words = number_to_words(prefix.substr(0, colon));
    if (minutes.find_first_not_of('0') == std::string_view::npos) {
      words.emplace_back("o'clock");
    } else {
      if (minutes.front() == '0') words.emplace_back("oh");
      append(words, number_to_words(minutes));
    }
  } else {
    std::string plain;
    plain.reserve(prefix.size());
    for (char c : prefix)
      if (c != ',') plain.push_back(c);
    words = number_to_words(plain);
  }
  apply_suffix(words, token.substr(prefix_end));
  return words;
}

}  // namespace kr::speech
