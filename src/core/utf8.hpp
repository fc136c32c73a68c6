#pragma once
// UTF-8 helpers.

#include <cstddef>
#include <string>
#include <string_view>

namespace kr::core {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// The longest prefix of `text` of at most `max_bytes` bytes that does not end
// inside a character. `text` must be valid UTF-8.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace kr::core
