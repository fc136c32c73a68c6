#pragma once
// The image, video and audio files added to a scene for its overlay clips,
// kept under the scene's `krMedia` key (see project/timeline/scene_lists.hpp).
// A clip names its file by the item's `id`.
//
// Callers keep ids unique within a scene's list: an operation that adds an
// item first looks for one with the same id and leaves the list unchanged
// when it finds one. The reader and writer keep duplicates as they are.

#include <array>
#include <optional>
#include <string>

#include "project/record.hpp"

namespace kr::project {

// Spelt exactly "video", "image", "audio"; any other name fails with the
// unknown-variant message.
enum class MediaKind { Video, Image, Audio };

template <>
struct EnumSchema<MediaKind> {
  static constexpr std::array<EnumName<MediaKind>, 3> names{{
      {"video", MediaKind::Video},
      {"image", MediaKind::Image},
      {"audio", MediaKind::Audio},
  }};
};

struct MediaItem {
  std::string id;
  std::string path;  // relative to the package folder (imports lie in `media/`)
  MediaKind kind = MediaKind::Image;
  std::optional<double> durationMs;  // length of a video; images have none
  bool hasAudio = false;             // the video has an audio stream
  bool alpha = false;                // the pictures carry transparency
  Json origin;                       // where it came from ("import"); null when none
  JsonMap extra;
};

// Reads an item object: `id`, `path` and `kind` required (the first missing
// one in this order is named); `durationMs` absent when missing or null;
// `hasAudio` and `alpha` false and `origin` null when missing; other keys are
// kept in `extra`. Anything but an object fails expecting "struct MediaItem".
ReadResult<MediaItem> parse_media_item(Json value);
// `id`, `path`, `kind`, `durationMs` (when set), `hasAudio`, `alpha`,
// `origin` (always), then the extra keys.
Json media_item_to_json(const MediaItem& item);

template <> struct JsonCodec<MediaItem> : CodecOf<parse_media_item, media_item_to_json> {};

}  // namespace kr::project
