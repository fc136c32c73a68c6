#pragma once
// UTF-8 helpers.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kr::core {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// The longest prefix of `text` of at most `max_bytes` bytes that does not end
// inside a character. `text` must be valid UTF-8.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// True for the characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// `text` without White_Space characters at either end. `text` must be valid
// UTF-8.
std::string_view trim_unicode_white_space(std::string_view text);

// The words of `text` in order: the longest runs of characters without the
// White_Space property, as views into `text`. None for an empty text or one
// of white space only.
std::vector<std::string_view> split_whitespace_words(std::string_view text);

// Decodes the character starting at text[i] and moves `i` past it; an
// ill-formed sequence gives U+FFFD and moves one byte.
char32_t next_code_point(std::string_view text, std::size_t& i);

// The number of characters (code points as `next_code_point` reads them) in
// `text`, and its first `max_chars` characters (all of it when shorter).
std::size_t utf8_char_count(std::string_view text);
std::string_view utf8_char_prefix(std::string_view text, std::size_t max_chars);

// Appends the UTF-8 form of `c`.
void append_utf8(std::string& out, char32_t c);

}  // namespace kr::core
