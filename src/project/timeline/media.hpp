#pragma once
// The image, video and audio files added to a scene for its overlay clips,
// kept under the scene's `krMedia` key (see project/timeline/scene_lists.hpp),
// and the kind of media a file holds, judged by its extension. A clip names
// its file by the item's `id`.
//
// Callers keep ids unique within a scene's list: an operation that adds an
// item first looks for one with the same id and leaves the list unchanged
// when it finds one. The reader and writer keep duplicates as they are.

#include <array>
#include <filesystem>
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
ReadResult<MediaItem> deserialize_media_item(Json value);
// `id`, `path`, `kind`, `durationMs` (when set), `hasAudio`, `alpha`,
// `origin` (always), then the extra keys.
Json serialize_media_item(const MediaItem& item);

// The kind of a media file by the extension of the path's file name (the text
// after its last ".", ASCII letters compared without case):
//   image: png jpg jpeg gif bmp webp tif tiff
//   video: mp4 mov m4v mkv webm
//   audio: mp3 wav m4a aac flac ogg
// None for any other extension, and for a path without one: no file name
// (".." or a root), no ".", a "." only at the start (".mp4"), a name ending
// in ".", or an extension that is not valid UTF-8.
std::optional<MediaKind> media_kind_of_path(const std::filesystem::path& path);

template <> struct JsonCodec<MediaItem> : CodecOf<deserialize_media_item, serialize_media_item> {};

}  // namespace kr::project
