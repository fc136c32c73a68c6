#pragma once
// A lane of a scene's timeline that holds titles or image and video overlays
// on top of the recording (the music library's record of the same idea is a
// separate type). A scene keeps its lanes under `krTracks` (see
// project/timeline/scene_lists.hpp).
//
// A title lane is a track of kind `Text` with no role; an overlay lane is a
// track of kind `Video` whose role is exactly "overlay". Tracks of any other
// kind or role are kept as read and not drawn.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/record.hpp"
#include "project/timeline/clip.hpp"

namespace kr::project {

// Spelt "video", "audio", "captions", "text"; any other spelling reads as
// `Other` and is written back as "other".
enum class TimelineTrackKind { Video, Audio, Captions, Text, Other };

template <>
struct EnumSchema<TimelineTrackKind> {
  static constexpr std::array<EnumName<TimelineTrackKind>, 5> names{{
      {"video", TimelineTrackKind::Video},
      {"audio", TimelineTrackKind::Audio},
      {"captions", TimelineTrackKind::Captions},
      {"text", TimelineTrackKind::Text},
      {"other", TimelineTrackKind::Other},
  }};
  static constexpr TimelineTrackKind fallback = TimelineTrackKind::Other;
};

// The role of an overlay lane.
inline constexpr std::string_view kOverlayRole = "overlay";

struct Track {
  std::string id;
  TimelineTrackKind kind = TimelineTrackKind::Other;
  std::optional<std::string> role;
  bool hidden = false;  // the user hid the whole lane
  std::vector<Clip> clips;
  JsonMap extra;
};

// A string (an unknown one, the empty string included, gives `Other`) or an
// object with one key, the spelling, whose value is null.
ReadResult<TimelineTrackKind> parse_track_kind(Json value);

// Reads a track object: `id` and `kind` required, `role` absent when missing
// or null, `hidden` false and `clips` empty when missing; other keys are kept
// in `extra`. Anything but an object fails expecting "struct Track".
ReadResult<Track> deserialize_track(Json value);
// `id`, `kind`, `role` (when set), `hidden` (only when true), `clips`
// (always), then the extra keys.
Json serialize_track(const Track& track);

// A whole stored list: an array of tracks, the first bad one failing it.
ReadResult<std::vector<Track>> parse_track_list(Json value);

template <> struct JsonCodec<Track> : CodecOf<deserialize_track, serialize_track> {};

}  // namespace kr::project
