#include "library/music/music_names.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/utf8.hpp"

namespace kr::library {

std::string_view last_name_part(std::string_view name) {
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view name_stem(std::string_view part) {
  const auto dot = part.rfind('.');
  return dot == std::string_view::npos ? part : part.substr(0, dot);
}

std::string upper_case(std::string_view text) {
  icu::UnicodeString wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  wide.toUpper(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

std::string upper_case_first(std::string_view text) {
  if (text.empty()) return {};
  std::size_t end = 0;
  core::next_code_point(text, end);
  std::string out = upper_case(text.substr(0, end));
  out.append(text.substr(end));
  return out;
}

}  // namespace kr::library
