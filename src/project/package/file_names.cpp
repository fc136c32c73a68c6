#include "project/package/file_names.hpp"

#include <array>
#include <utility>

#include "core/utf8.hpp"

namespace kr::project {
namespace {

constexpr std::array<std::pair<std::string_view, MediaKind>, 19> kMediaExtensions{{
    {"png", MediaKind::Image},  {"jpg", MediaKind::Image},  {"jpeg", MediaKind::Image},
    {"gif", MediaKind::Image},  {"bmp", MediaKind::Image},  {"webp", MediaKind::Image},
    {"tif", MediaKind::Image},  {"tiff", MediaKind::Image}, {"mp4", MediaKind::Video},
    {"mov", MediaKind::Video},  {"m4v", MediaKind::Video},  {"mkv", MediaKind::Video},
    {"webm", MediaKind::Video}, {"mp3", MediaKind::Audio},  {"wav", MediaKind::Audio},
    {"m4a", MediaKind::Audio},  {"aac", MediaKind::Audio},  {"flac", MediaKind::Audio},
    {"ogg", MediaKind::Audio},
}};

constexpr std::string_view kRemovedCharacters = "?/\\*\"'`<>|:";
constexpr std::size_t kMaxNameCharacters = 100;

}  // namespace

std::optional<MediaKind> media_kind_of_path(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  if (extension.empty() || !core::is_valid_utf8(extension)) return std::nullopt;
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [known, kind] : kMediaExtensions) {
    if (extension == known) return kind;
  }
  return std::nullopt;
}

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
