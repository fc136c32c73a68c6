#include "project/timeline/audio_clip.hpp"

namespace kr::project {

template <>
struct RecordSchema<AudioClip> {
  using R = AudioClip;
  static constexpr std::string_view name = "AudioClip";
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("track", &R::track),
      field("outputStartMs", &R::outputStartMs),
      field("sourceStartMs", &R::sourceStartMs),
      field("sourceEndMs", &R::sourceEndMs),
      defaulted("speed", &R::speed, 1.0),
      defaulted("volume", &R::volume, 1.0),
      defaulted("muted", &R::muted, false),
      defaulted("layer", &R::layer, std::uint32_t{0}),
      field("krBoostDb", &R::krBoostDb, Absent::Omit),
  };
};

ReadResult<AudioTrackKind> audio_track_kind_from_value(Json value) {
  return JsonCodec<AudioTrackKind>::read(std::move(value));
}

ReadResult<AudioClip> deserialize_audio_clip(Json value) {
  return read_record<AudioClip>(std::move(value));
}

Json serialize_audio_clip(const AudioClip& clip) { return write_record(clip); }

}  // namespace kr::project
