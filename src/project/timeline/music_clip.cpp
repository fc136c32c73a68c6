#include "project/timeline/music_clip.hpp"

namespace kr::project {

template <>
struct RecordSchema<MusicClip> {
  using R = MusicClip;
  static constexpr std::string_view name = "MusicClip";
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("outputStartMs", &R::outputStartMs),
      field("durationMs", &R::durationMs),
      defaulted("fileOffsetMs", &R::fileOffsetMs, 0.0),
      defaulted("layer", &R::layer, std::uint32_t{0}),
      defaulted("fadeInMs", &R::fadeInMs, 1000.0),
      defaulted("fadeOutMs", &R::fadeOutMs, 1000.0),
      field("fileName", &R::fileName, Absent::Omit),
      field("volume", &R::volume, Absent::Omit),
      defaulted("muted", &R::muted, false, kSkipDefault),
  };
};

ReadResult<MusicClip> deserialize_music_clip(Json value) {
  return read_record<MusicClip>(std::move(value));
}

Json serialize_music_clip(const MusicClip& clip) { return write_record(clip); }

}  // namespace kr::project
