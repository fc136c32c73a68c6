#pragma once
// The pronunciation of single words from the lexicon: the rules `phonemize`
// applies to every word, exposed for their own tests. Every attempt is an
// exact-key lookup; nothing is cached.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "speech/g2p.hpp"

namespace kr::speech {

// Words longer than this many characters skip the camel-case and compound
// splits, whose lookups grow with the square of the length; such a word is
// read by its letters instead.
inline constexpr std::size_t kMaxSplitWordLength = 64;

// The entry for `word` as written, else for its lower-case form, else for the
// lower-case form with its first letter capitalised ("paris" finds "Paris").
const std::string* lexicon_lookup(const Lexicon& lexicon, std::string_view word);

// `word` read by the entries of its upper-cased letters and digits, other
// characters skipped; none when one letter has no entry. A word without any
// letter or digit reads as an empty string.
std::optional<std::string> spell_letters(const Lexicon& lexicon, std::string_view word);

// The pronunciation through an English ending ("'s", "s", "es", "ies", "ed",
// "ing", "ly") and a stem from the lexicon, or none.
std::optional<std::string> suffix_phonemes(const Lexicon& lexicon, std::string_view word);

// `phonemes` with the plural or possessive ending that fits its last sound
// ("ᵻz" after a sibilant, "s" after a voiceless sound, else "z").
std::string add_s_ending(std::string_view phonemes);

// `phonemes` with the past ending that fits its last sound ("ᵻd" after t or
// d, "t" after a voiceless sound, else "d").
std::string add_ed_ending(std::string_view phonemes);

// The pronunciation of one word without hyphens, or none: the lexicon, a
// two- to five-letter capital acronym by its letters, an ending, and, at
// `depth` 0 and 1, a camel-case split ("iPhone") or a compound split
// ("snowman"). Call with depth 0.
std::optional<std::string> word_phonemes(const Lexicon& lexicon, std::string_view word, unsigned depth);

}  // namespace kr::speech
