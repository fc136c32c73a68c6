#pragma once
// Unicode character classes and case mappings for reading English text aloud.
// Every function takes and gives UTF-8; the case mappings are the full ones
// (one character may become several: "ß" upper-cases to "SS").

#include <cstddef>
#include <string>
#include <string_view>

namespace kr::speech {

// An ASCII digit "0" to "9".
inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A character with the Alphabetic property or in a numeric general category
// (Nd, Nl, No): letters of every script and digits of every kind.
bool is_alphanumeric(char32_t c);

// The Uppercase and Lowercase properties.
bool is_upper_case(char32_t c);
bool is_lower_case(char32_t c);

// The number of characters of valid UTF-8 `text` (its bytes that start a
// character).
std::size_t char_count(std::string_view text);

// `c` under the full upper-case mapping of the root locale, as UTF-8.
std::string upper_case(char32_t c);

}  // namespace kr::speech
