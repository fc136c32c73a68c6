#pragma once
// A part of a scene's background music on the output timeline: a stretch of a
// music file with its own fades and lane and, optionally, its own file and
// volume. A scene keeps them under `krMusicClips` (see
// project/timeline/scene_lists.hpp); while it has no such list the timeline
// engine derives the music from the configured background audio.

#include <cstdint>
#include <optional>
#include <string>

#include "project/record.hpp"

namespace kr::project {

// Keeps no extra keys. Reads from an object or from an array of its fields in
// declaration order (the first three required, at most ten).
struct MusicClip {
  std::string id;
  double outputStartMs = 0;
  double durationMs = 0;    // length on the output timeline, played at normal speed
  double fileOffsetMs = 0;  // where in the file the part's sound starts
  std::uint32_t layer = 0;  // the audio lane, 0 the first
  double fadeInMs = 1000;
  double fadeOutMs = 1000;
  std::optional<std::string> fileName;  // the part's own music file
  std::optional<double> volume;         // the part's own linear gain
  bool muted = false;
};

// File offset 0, layer 0, fades of 1000 ms, no file, no own volume and not
// muted when missing; a present key must hold its type (null fails, except
// for `fileName` and `volume`). Anything but an object or array fails
// expecting "struct MusicClip".
ReadResult<MusicClip> deserialize_music_clip(Json value);
// `id`, `outputStartMs`, `durationMs`, `fileOffsetMs`, `layer`, `fadeInMs`,
// `fadeOutMs` (always), `fileName` and `volume` (when set), `muted` (only when
// true).
Json serialize_music_clip(const MusicClip& clip);

template <> struct JsonCodec<MusicClip> : CodecOf<deserialize_music_clip, serialize_music_clip> {};

}  // namespace kr::project
