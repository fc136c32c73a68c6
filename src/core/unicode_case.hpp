#pragma once
// Letter case mapping of text, independent of the user's locale: ASCII only
// (for names compared in ASCII case: URL schemes and hosts, file extensions,
// tags, hexadecimal digits) and full Unicode.

#include <string>
#include <string_view>

namespace kr::core {

// "A" to "Z" become "a" to "z"; every other byte stays as it is (also the
// bytes of a multi-byte UTF-8 sequence).
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view text);

// True when `a` and `b` are equal once both are `ascii_lower`ed.
bool ascii_iequals(std::string_view a, std::string_view b);

// The full lower-case mapping of `text` (root locale: "Notepad" gives
// "notepad", "ÉCOLE" gives "école", "İ" gives "i̇"). Ill-formed UTF-8
// sequences become U+FFFD. ASCII text takes a quick path.
std::string unicode_lower(std::string_view text);

}  // namespace kr::core
