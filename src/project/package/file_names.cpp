#include "project/package/file_names.hpp"

#include "core/utf8.hpp"

namespace kr::project {
namespace {

constexpr std::string_view kRemovedCharacters = "?/\\*\"'`<>|:";
constexpr std::size_t kMaxNameCharacters = 100;

}  // namespace

std::string sanitize_file_name(std::string_view text) {
  const std::string valid = core::is_valid_utf8(text) ? std::string(text) : core::utf8_lossy(text);
  std::string kept;
  kept.reserve(valid.size());
  for (char c : valid) {
    if (kRemovedCharacters.find(c) == std::string_view::npos) kept.push_back(c);
  }
  const std::string_view trimmed = core::trim_unicode_white_space(kept);
  std::size_t end = 0;
  for (std::size_t count = 0; count < kMaxNameCharacters && end < trimmed.size(); ++count) {
    core::next_code_point(trimmed, end);
  }
  // The cut can end on white space: trim once more, so the name is final
  // (sanitizing it again changes nothing).
  return std::string(core::trim_unicode_white_space(trimmed.substr(0, end)));
}

}  // namespace kr::project
