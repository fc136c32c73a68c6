#pragma once
// Small text rules shared by the music files: the parts of a "/" separated
// file name and the full Unicode upper case.

#include <string>
#include <string_view>

namespace kr::library {

// The text after the last "/" of `name`, or all of it when it has none
// ("calm/Morning.mp3" -> "Morning.mp3", "dir/" -> "").
std::string_view last_name_part(std::string_view name);

// `part` up to, not including, its last "."; all of it without a "."
// ("a.b.mp3" -> "a.b", "song" -> "song").
std::string_view name_stem(std::string_view part);

// `text` under the full upper-case mapping of the root locale: one character
// may become several ("ß" -> "SS"). An ill-formed UTF-8 byte becomes U+FFFD.
std::string upper_case(std::string_view text);

// `text` with its first character upper-cased as above and the rest unchanged.
std::string upper_case_first(std::string_view text);

}  // namespace kr::library
