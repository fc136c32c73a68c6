#pragma once
// Numbers to English words, for reading number tokens aloud. Everything here
// produces words, never phonemes; the pronunciation of each word is the
// grapheme-to-phoneme front end's. Numbers below one hundred are always one
// word ("twenty-one"). No "and" is ever inserted: 101 reads "one hundred one".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kr::speech {

using WordList = std::vector<std::string>;

// The words to say for a lower-case word token that starts with an ASCII
// digit: a number with "," as thousands separator, a decimal ("3.14"), a time
// ("10:30", "10:00" as "o'clock"), a year ("1999"), and an ending: "%", "x" or
// "×" ("percent", "times"), "s" (plural: "1990s", "80s"), "st", "nd", "rd",
// "th" (ordinal of the last word, whatever the number); any other ending is
// one more word ("5kg" gives "five", "kg"). May be empty; never fails.
WordList expand_number_token(std::string_view token);

// The words of a number text: digits with an optional "." and decimals read
// digit by digit after "point"; four digits from 1100 to 2099 (not 2000 to
// 2009) read as a year; a text that is no unsigned 64-bit number read digit by
// digit, skipping every other character. May be empty.
WordList number_to_words(std::string_view text);

// The words of `n` by scales (trillion, billion, million, thousand, hundred);
// never empty. 10^15 reads "one thousand trillion".
WordList integer_to_words(std::uint64_t n);

// The one word of `n`, which must be below 100 ("zero" to "ninety-nine").
WordList under_hundred_words(std::uint64_t n);

}  // namespace kr::speech
