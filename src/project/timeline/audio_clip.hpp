#pragma once
// A piece of a scene's recorded sound (microphone or system audio) placed on
// the output timeline on its own, once the user has detached the audio from
// the video. A scene keeps them under `krAudioClips` (see
// project/timeline/scene_lists.hpp); while it has no such list the timeline
// engine derives the clips from the scene's slices.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "project/record.hpp"

namespace kr::project {

// Spelt exactly "microphone" and "systemAudio".
enum class AudioTrackKind { Microphone, SystemAudio };

template <>
struct EnumSchema<AudioTrackKind> {
  static constexpr std::array<EnumName<AudioTrackKind>, 2> names{{
      {"microphone", AudioTrackKind::Microphone},
      {"systemAudio", AudioTrackKind::SystemAudio},
  }};
};

// Keeps no extra keys. Reads from an object or from an array of its fields in
// declaration order (the first five required, at most ten).
struct AudioClip {
  std::string id;
  AudioTrackKind track = AudioTrackKind::Microphone;  // which recorded stream plays
  double outputStartMs = 0;
  double sourceStartMs = 0;  // the played range of the stream, source time
  double sourceEndMs = 0;
  // Playback rate: the clip lasts max(sourceEnd - sourceStart, 0) / speed ms
  // on the output timeline.
  double speed = 1;
  double volume = 1;  // linear gain
  bool muted = false;
  std::uint32_t layer = 0;           // the audio lane, 0 the first
  std::optional<double> krBoostDb;   // extra gain of this clip alone
};

// A string naming a variant, or an object with one key, the name, whose value
// is null. Names match exactly.
ReadResult<AudioTrackKind> audio_track_kind_from_value(Json value);

// Speed and volume 1, not muted, layer 0 and no boost when missing; a present
// key must hold its type (null fails, except for `krBoostDb`). Anything but an
// object or array fails expecting "struct AudioClip".
ReadResult<AudioClip> deserialize_audio_clip(Json value);
// Every key in declaration order; `krBoostDb` only when set.
Json serialize_audio_clip(const AudioClip& clip);

template <> struct JsonCodec<AudioClip> : CodecOf<deserialize_audio_clip, serialize_audio_clip> {};

}  // namespace kr::project
