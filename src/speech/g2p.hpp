#pragma once
// English grapheme-to-phoneme: the pronunciation lexicon and `phonemize`,
// which turns one sentence into the phoneme string the speech model reads,
// with the place of every written word inside it.
//
// Phoneme strings are UTF-8 with one character per phoneme symbol; "ˈ" and
// "ˌ" are stress marks. Offsets into them count characters (Unicode scalar
// values), not bytes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"

namespace kr::speech {

struct LexiconKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// Word to phoneme string. Keys are compared exactly (case-sensitive, byte for
// byte). Built once and only read afterwards, so any number of threads may
// share one.
struct Lexicon {
  std::unordered_map<std::string, std::string, LexiconKeyHash, std::equal_to<>> entries;
};

// The entry stored under exactly `key`, or null. The pointer stays valid as
// long as the lexicon is not changed.
inline const std::string* lexicon_get(const Lexicon& lexicon, std::string_view key) {
  const auto it = lexicon.entries.find(key);
  return it == lexicon.entries.end() ? nullptr : &it->second;
}

// The lexicon of the two pronunciation files, each one JSON object of word to
// phoneme string. The silver text is read first, the gold text second, so a
// word in both keeps its gold pronunciation; within one text a repeated key
// takes its later value. A member whose value is an object takes the string
// under its "DEFAULT" member; members of any other shape are skipped. A text
// that is not one JSON object gives the JSON reader's error (silver first).
// The texts are read with the pull reader straight into the map, never
// through `parse_json`, whose repeated-key check is linear per member (the
// lexicon has over 100,000 keys).
Result<Lexicon, core::JsonError> build_lexicon(std::string_view gold_text, std::string_view silver_text);

// One token of a sentence: a word as written, or one punctuation character
// that stays in the phoneme string (".,!?;:—…").
struct G2pToken {
  bool is_word = false;
  std::string word;    // when is_word
  char32_t mark = 0;   // when not
};

// The word and punctuation tokens of `text`. A word is a run of letters and
// digits that may hold ",", "." and ":" between digits ("3.14", "1,000",
// "10:30"), "'", "’" and "-" before a letter or digit ("don't",
// "well-known"), and "%" or "×" after a digit ("50%", "3×"). A "-" outside a
// word becomes "—"; a "." after "." or "…" is dropped (". . ." is one ".");
// quotes, brackets and other symbols are dropped.
std::vector<G2pToken> g2p_tokens(std::string_view text);

// One written word token and where its pronunciation lies in the phoneme
// string: characters `start` up to, not including, `end`.
struct WordSpan {
  // The token as written, plus the punctuation character that directly
  // follows it, if any ("Hello,").
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;
};

// A sentence as phonemes: words separated by one space, punctuation directly
// after the preceding word, and one span per word token that was pronounced,
// in order and never overlapping.
struct PhonemizedText {
  std::string phonemes;
  std::vector<WordSpan> words;
};

// The phonemes of one sentence. Words come from the lexicon (with its case
// variants), capital-letter acronyms, English endings, camel-case and
// compound splits and, failing those, letter names; number tokens are read as
// words first. "a", "to" and "the" take the form that fits the next word.
// A word without any pronunciation is left out. Never fails.
PhonemizedText phonemize(const Lexicon& lexicon, std::string_view text);

}  // namespace kr::speech
