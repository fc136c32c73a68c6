#pragma once
// The first and last characters of a caption word, which decide line breaks
// and spacing. Words are valid UTF-8; an empty word gives 0.

#include <cstddef>
#include <string_view>

#include "core/utf8.hpp"

namespace kr::engine {

inline char32_t first_code_point(std::string_view text) {
  std::size_t i = 0;
  return text.empty() ? 0 : core::next_code_point(text, i);
}

inline char32_t last_code_point(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return core::next_code_point(text, start);
}

}  // namespace kr::engine
