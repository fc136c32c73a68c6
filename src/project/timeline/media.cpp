#include "project/timeline/media.hpp"

namespace kr::project {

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

ReadResult<MediaItem> parse_media_item(Json value) {
  return read_record<MediaItem>(std::move(value));
}

Json media_item_to_json(const MediaItem& item) { return write_record(item); }

}  // namespace kr::project
