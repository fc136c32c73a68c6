#include "speech/g2p.hpp"

#include <optional>

#include "core/json/json_reader.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "speech/numbers.hpp"
#include "speech/pronounce.hpp"
#include "speech/text_case.hpp"

namespace kr::speech {
namespace {

using core::JsonError;
using core::JsonReader;

constexpr std::u32string_view kKeptPunctuation = U".,!?;:—…";
constexpr std::u32string_view kPhonemeVowels = U"AIOQWYaiuæɑɒɔəɛɜɪʊʌᵻ";
constexpr char32_t kPrimaryStress = U'ˈ';
constexpr char32_t kSecondaryStress = U'ˌ';

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// The string under "DEFAULT" of a lexicon entry written as an object; the
// last such member decides, and one that is not a string gives none.
Result<std::optional<std::string>, JsonError> read_default_entry(JsonReader& reader) {
  KR_TRY(reader.begin_object());
  std::optional<std::string> chosen;
  while (true) {
    KR_TRY_ASSIGN(auto key, reader.next_key());
    if (!key) break;
    if (*key != "DEFAULT") {
      KR_TRY(reader.skip_value());
      continue;
    }
    KR_TRY_ASSIGN(auto token, reader.peek());
    if (token == JsonReader::Token::String) {
      KR_TRY_ASSIGN(chosen, reader.read_string_owned());
    } else {
      chosen.reset();
      KR_TRY(reader.skip_value());
    }
  }
  return chosen;
}

// Adds the members of one lexicon text, straight from the pull reader.
Result<void, JsonError> read_lexicon_text(std::string_view text, Lexicon& lexicon) {
  JsonReader reader(text);
  KR_TRY(reader.begin_object());
  lexicon.entries.reserve(lexicon.entries.size() + text.size() / 32);
  while (true) {
    KR_TRY_ASSIGN(auto key_view, reader.next_key());
    if (!key_view) break;
    std::string key(*key_view);
    KR_TRY_ASSIGN(auto token, reader.peek());
    if (token == JsonReader::Token::String) {
      KR_TRY_ASSIGN(auto value, reader.read_string_owned());
      lexicon.entries.insert_or_assign(std::move(key), std::move(value));
    } else if (token == JsonReader::Token::Object) {
      KR_TRY_ASSIGN(auto value, read_default_entry(reader));
      if (value) lexicon.entries.insert_or_assign(std::move(key), std::move(*value));
    } else {
      KR_TRY(reader.skip_value());
    }
  }
  return reader.finish();
}

// One entry of the working list: a pronounced word, or a punctuation mark.
struct G2pItem {
  bool is_word = false;
  // The token as written, on the first item a token produced only; the
  // punctuation that follows it is appended.
  std::string token_text;
  std::string phonemes;  // never empty
  std::string word;      // the word pronounced ("nineteen" for "1999")
  char32_t mark = 0;
};

// Every "-"-separated part of `word` pronounced and joined by spaces; parts
// without a pronunciation are left out.
std::string word_with_hyphens(const Lexicon& lexicon, std::string_view word) {
  std::string joined;
  std::size_t start = 0;
  while (start <= word.size()) {
    std::size_t end = word.find('-', start);
    if (end == std::string_view::npos) end = word.size();
    const std::string_view part = word.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::optional<std::string> phonemes = word_phonemes(lexicon, part, 0);
    if (!phonemes) phonemes = spell_letters(lexicon, part);
    if (!phonemes || phonemes->empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += *phonemes;
  }
  return joined;
}

void add_punctuation(std::vector<G2pItem>& items, char32_t mark) {
  for (std::size_t k = items.size(); k-- > 0;) {
    if (!items[k].is_word) break;
    if (!items[k].token_text.empty()) {
      core::append_utf8(items[k].token_text, mark);
      break;
    }
  }
  G2pItem item;
  item.mark = mark;
  items.push_back(std::move(item));
}

void add_word_token(const Lexicon& lexicon, std::vector<G2pItem>& items, const std::string& token) {
  const std::size_t first = items.size();
  WordList words;
  if (is_ascii_digit(static_cast<unsigned char>(token.front()))) words = expand_number_token(core::unicode_lower(token));
  else words.push_back(token);
  for (auto& word : words) {
    std::string phonemes = word_with_hyphens(lexicon, word);
    if (phonemes.empty()) continue;
    G2pItem item;
    item.is_word = true;
    item.phonemes = std::move(phonemes);
    item.word = std::move(word);
    items.push_back(std::move(item));
  }
  if (items.size() > first) items[first].token_text = token;
}

bool starts_with_vowel(std::string_view phonemes) {
  for (std::size_t i = 0; i < phonemes.size();) {
    const char32_t c = core::next_code_point(phonemes, i);
    if (c == kPrimaryStress || c == kSecondaryStress) continue;
    return contains(kPhonemeVowels, c);
  }
  return false;
}

bool next_word_starts_with_vowel(const std::vector<G2pItem>& items, std::size_t k) {
  for (std::size_t j = k + 1; j < items.size(); ++j)
    if (items[j].is_word) return starts_with_vowel(items[j].phonemes);
  return false;
}

// "a", "to" and "the" in the form that fits the next word. No other
// character lower-cases to an ASCII letter of these words, so an ASCII
// comparison is the full lower-case comparison.
void apply_function_words(std::vector<G2pItem>& items) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    G2pItem& item = items[k];
    if (!item.is_word || item.word.size() > 3) continue;
    if (core::ascii_iequals(item.word, "a")) {
      item.phonemes = "ɐ";
    } else if (core::ascii_iequals(item.word, "to")) {
      item.phonemes = next_word_starts_with_vowel(items, k) ? "tʊ" : "tə";
    } else if (core::ascii_iequals(item.word, "the")) {
      item.phonemes = next_word_starts_with_vowel(items, k) ? "ði" : "ðə";
    }
  }
}

PhonemizedText join_items(std::vector<G2pItem>& items) {
  PhonemizedText out;
  std::size_t written = 0;  // characters of out.phonemes
  for (auto& item : items) {
    if (!item.is_word) {
      core::append_utf8(out.phonemes, item.mark);
      ++written;
      continue;
    }
    if (!out.phonemes.empty()) {
      out.phonemes += ' ';
      ++written;
    }
    const std::size_t start = written;
    out.phonemes += item.phonemes;
    written += char_count(item.phonemes);
    if (!item.token_text.empty()) out.words.push_back({std::move(item.token_text), start, written});
    else if (!out.words.empty()) out.words.back().end = written;
  }
  return out;
}

}  // namespace

Result<Lexicon, JsonError> build_lexicon(std::string_view gold_text, std::string_view silver_text) {
  Lexicon lexicon;
  KR_TRY(read_lexicon_text(silver_text, lexicon));
  KR_TRY(read_lexicon_text(gold_text, lexicon));
  return lexicon;
}

std::vector<G2pToken> g2p_tokens(std::string_view text) {
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) chars.push_back(core::next_code_point(text, i));

  std::vector<G2pToken> tokens;
  std::string buffer;
  char32_t last = 0;  // last character of the buffer
  const auto end_word = [&] {
    if (buffer.empty()) return;
    G2pToken token;
    token.is_word = true;
    token.word = std::move(buffer);
    tokens.push_back(std::move(token));
    buffer.clear();
  };
  const auto add_mark = [&](char32_t mark) {
    G2pToken token;
    token.mark = mark;
    tokens.push_back(std::move(token));
  };

  for (std::size_t k = 0; k < chars.size(); ++k) {
    const char32_t c = chars[k];
    // The following character; NUL at the end, which is neither a digit nor
    // alphanumeric, so the end fails every test on it.
    const char32_t next = k + 1 < chars.size() ? chars[k + 1] : 0;
    bool append = is_alphanumeric(c);
    if (!append && !buffer.empty()) {
      if (c == U',' || c == U'.' || c == U':') append = is_ascii_digit(last) && is_ascii_digit(next);
      else if (c == U'\'' || c == U'’' || c == U'-') append = next != 0 && is_alphanumeric(next);
      else if (c == U'%' || c == U'×') append = is_ascii_digit(last);
    }
    if (append) {
      core::append_utf8(buffer, c);
      last = c;
      continue;
    }
    end_word();
    if (c == U'-') {
      add_mark(U'—');
    } else if (contains(kKeptPunctuation, c)) {
      const bool after_dot = !tokens.empty() && !tokens.back().is_word &&
                             (tokens.back().mark == U'.' || tokens.back().mark == U'…');
      if (!(c == U'.' && after_dot)) add_mark(c);
    }
  }
  end_word();
  return tokens;
}

PhonemizedText phonemize(const Lexicon& lexicon, std::string_view text) {
  std::vector<G2pItem> items;
  for (const auto& token : g2p_tokens(text)) {
    if (token.is_word) add_word_token(lexicon, items, token.word);
    else add_punctuation(items, token.mark);
  }
  apply_function_words(items);
  return join_items(items);
}

}  // namespace kr::speech
