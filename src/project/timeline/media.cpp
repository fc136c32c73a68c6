#include "project/timeline/media.hpp"

#include <array>
#include <utility>

#include "core/unicode_case.hpp"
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

}  // namespace

template <>
struct RecordSchema<MediaItem> {
  using R = MediaItem;
  static constexpr std::string_view name = "MediaItem";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("path", &R::path),
      field("kind", &R::kind),
      field("durationMs", &R::durationMs, Absent::Omit),
      defaulted("hasAudio", &R::hasAudio, false),
      defaulted("alpha", &R::alpha, false),
      defaulted("origin", &R::origin, Json(nullptr)),
  };
};

ReadResult<MediaItem> deserialize_media_item(Json value) {
  return read_record<MediaItem>(std::move(value));
}

Json serialize_media_item(const MediaItem& item) { return write_record(item); }

std::optional<MediaKind> media_kind_of_path(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string extension = core::ascii_lower(name.substr(dot + 1));
  if (extension.empty() || !core::is_valid_utf8(extension)) return std::nullopt;
  for (const auto& [known, kind] : kMediaExtensions) {
    if (extension == known) return kind;
  }
  return std::nullopt;
}

}  // namespace kr::project
