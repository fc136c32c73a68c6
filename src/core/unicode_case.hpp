#pragma once
// Full Unicode case mapping of UTF-8 text, independent of the user's locale.

#include <string>
#include <string_view>

namespace kr::core {

// The full lower-case mapping of `text` (root locale: "Notepad" gives
// "notepad", "ÉCOLE" gives "école", "İ" gives "i̇"). Ill-formed UTF-8
// sequences become U+FFFD. ASCII text takes a quick path.
std::string unicode_lower(std::string_view text);

}  // namespace kr::core
