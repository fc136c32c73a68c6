#include "speech/pronounce.hpp"

#include <algorithm>
#include <vector>

#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "speech/text_case.hpp"

namespace kr::speech {
namespace {

constexpr std::u32string_view kSibilantEndings = U"szʃʒʧʤ";
constexpr std::u32string_view kVoicelessForS = U"ptkfθ";
constexpr std::u32string_view kTOrD = U"td";
constexpr std::u32string_view kVoicelessForEd = U"pkfθʃsʧ";

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// The last character of a phoneme string, or 0 when it is empty.
char32_t last_char(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return core::next_code_point(text, start);
}

// The ending an inflection takes after the last sound of its stem.
struct EndingChoice {
  std::u32string_view first_sounds;
  std::string_view after_first;
  std::u32string_view second_sounds;
  std::string_view after_second;
  std::string_view otherwise;
};

std::string with_ending(std::string_view phonemes, const EndingChoice& choice) {
  const char32_t last = last_char(phonemes);
  std::string out(phonemes);
  if (contains(choice.first_sounds, last)) out += choice.after_first;
  else if (contains(choice.second_sounds, last)) out += choice.after_second;
  else out += choice.otherwise;
  return out;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Byte offsets of the characters of `word`, with its size at the end.
struct Chars {
  std::vector<char32_t> code;
  std::vector<std::size_t> offset;
};
Chars chars_of(std::string_view word) {
  Chars out;
  for (std::size_t i = 0; i < word.size();) {
    out.offset.push_back(i);
    out.code.push_back(core::next_code_point(word, i));
  }
  out.offset.push_back(word.size());
  return out;
}

bool is_short_capital_word(std::string_view word) {
  return word.size() >= 2 && word.size() <= 5 &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Looks up `stem`, then `stem` + "e", then a doubled last ASCII letter
// undone ("stopp" finds "stop").
const std::string* lookup_stem(const Lexicon& lexicon, std::string_view stem) {
  if (const auto* hit = lexicon_lookup(lexicon, stem)) return hit;
  if (const auto* hit = lexicon_lookup(lexicon, std::string(stem) + "e")) return hit;
  const std::size_t n = stem.size();
  if (n >= 3 && stem[n - 1] == stem[n - 2] && static_cast<unsigned char>(stem[n - 1]) < 0x80)
    return lexicon_lookup(lexicon, stem.substr(0, n - 1));
  return nullptr;
}

std::optional<std::string> camel_case_phonemes(const Lexicon& lexicon, std::string_view word,
                                               unsigned depth) {
  const Chars chars = chars_of(word);
  const std::size_t m = chars.code.size();
  std::vector<std::size_t> starts{0};
  for (std::size_t k = 1; k < m; ++k) {
    const char32_t c = chars.code[k];
    if (!is_upper_case(c)) continue;
    const char32_t prev = chars.code[k - 1];
    if (is_lower_case(prev) || (is_upper_case(prev) && k + 1 < m && is_lower_case(chars.code[k + 1])))
      starts.push_back(k);
  }
  if (starts.size() < 2) return std::nullopt;
  starts.push_back(m);
  std::string out;
  for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
    const std::size_t from = chars.offset[starts[p]];
    const std::size_t to = chars.offset[starts[p + 1]];
    auto part = word_phonemes(lexicon, word.substr(from, to - from), depth + 1);
    if (!part) return std::nullopt;
    out += *part;
  }
  return out;
}

std::optional<std::string> compound_phonemes(const Lexicon& lexicon, std::string_view word,
                                             unsigned depth) {
  const std::string lower = core::unicode_lower(word);
  const Chars chars = chars_of(lower);
  const std::size_t n = chars.code.size();
  if (n < 6) return std::nullopt;
  for (std::size_t i = n - 3; i >= 3; --i) {
    const std::string_view head = std::string_view(lower).substr(0, chars.offset[i]);
    std::optional<std::string> head_phonemes;
    if (const auto* hit = lexicon_lookup(lexicon, head)) head_phonemes = *hit;
    else head_phonemes = suffix_phonemes(lexicon, head);
    if (!head_phonemes) continue;
    auto tail = word_phonemes(lexicon, std::string_view(lower).substr(chars.offset[i]), depth + 1);
    if (tail) return *head_phonemes + *tail;
  }
  return std::nullopt;
}

}  // namespace

const std::string* lexicon_lookup(const Lexicon& lexicon, std::string_view word) {
  if (const auto* hit = lexicon_get(lexicon, word)) return hit;
  std::string variant = core::unicode_lower(word);
  // A variant equal to the word as written was looked up already.
  if (variant != word)
    if (const auto* hit = lexicon_get(lexicon, variant)) return hit;
  if (!variant.empty() && variant[0] >= 'a' && variant[0] <= 'z') {
    variant[0] = static_cast<char>(variant[0] - 'a' + 'A');
    if (variant != word) return lexicon_get(lexicon, variant);
  }
  return nullptr;
}

std::optional<std::string> spell_letters(const Lexicon& lexicon, std::string_view word) {
  std::string out;
  for (std::size_t i = 0; i < word.size();) {
    const char32_t c = core::next_code_point(word, i);
    if (!is_alphanumeric(c)) continue;
    const auto* hit = lexicon_get(lexicon, upper_case(c));
    if (!hit) return std::nullopt;
    out += *hit;
  }
  return out;
}

std::string add_s_ending(std::string_view phonemes) {
  return with_ending(phonemes, {kSibilantEndings, "ᵻz", kVoicelessForS, "s", "z"});
}

std::string add_ed_ending(std::string_view phonemes) {
  return with_ending(phonemes, {kTOrD, "ᵻd", kVoicelessForEd, "t", "d"});
}

std::optional<std::string> suffix_phonemes(const Lexicon& lexicon, std::string_view word) {
  std::string w;
  {
    const std::string lower = core::unicode_lower(word);
    std::string_view rest = lower;
    for (auto at = rest.find("\u2019"); at != std::string_view::npos; at = rest.find("\u2019")) {
      w.append(rest.substr(0, at)).push_back('\'');
      rest.remove_prefix(at + 3);
    }
    w.append(rest);
  }
  const std::string_view v = w;
  const std::size_t n = v.size();
  if (n < 2) return std::nullopt;

  if (ends_with(v, "'s")) {
    if (const auto* hit = lexicon_lookup(lexicon, v.substr(0, n - 2))) return add_s_ending(*hit);
    return std::nullopt;
  }
  if (n >= 5 && ends_with(v, "ies"))
    if (const auto* hit = lexicon_lookup(lexicon, std::string(v.substr(0, n - 3)) + "y"))
      return add_s_ending(*hit);
  if (n >= 3 && v[n - 1] == 's' && v[n - 2] != 's') {
    const std::string* hit = lexicon_lookup(lexicon, v.substr(0, n - 1));
    if (!hit && v[n - 2] == 'e') hit = lexicon_lookup(lexicon, v.substr(0, n - 2));
    if (hit) return add_s_ending(*hit);
  }
  if (n >= 4 && ends_with(v, "ed")) {
    if (const auto* hit = lookup_stem(lexicon, v.substr(0, n - 2))) return add_ed_ending(*hit);
    if (v[n - 3] == 'i')
      if (const auto* hit = lexicon_lookup(lexicon, std::string(v.substr(0, n - 3)) + "y"))
        return add_ed_ending(*hit);
  }
  if (n >= 5 && ends_with(v, "ing"))
    if (const auto* hit = lookup_stem(lexicon, v.substr(0, n - 3))) return *hit + "ɪŋ";
  if (n >= 5 && ends_with(v, "ly"))
    if (const auto* hit = lexicon_lookup(lexicon, v.substr(0, n - 2))) return *hit + "li";
  return std::nullopt;
}

std::optional<std::string> word_phonemes(const Lexicon& lexicon, std::string_view word, unsigned depth) {
  if (word.empty()) return std::nullopt;
  if (const auto* hit = lexicon_lookup(lexicon, word)) return *hit;
  if (is_short_capital_word(word)) return spell_letters(lexicon, word);
  if (auto ending = suffix_phonemes(lexicon, word)) return ending;
  if (depth >= 2 || char_count(word) > kMaxSplitWordLength) return std::nullopt;
  if (auto camel = camel_case_phonemes(lexicon, word, depth)) return camel;
  return compound_phonemes(lexicon, word, depth);
}

}  // namespace kr::speech
