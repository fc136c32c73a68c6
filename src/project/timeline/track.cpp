#include "project/timeline/track.hpp"

namespace kr::project {

template <>
struct RecordSchema<Track> {
  using R = Track;
  static constexpr std::string_view name = "Track";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("kind", &R::kind),
      field("role", &R::role, Absent::Omit),
      defaulted("hidden", &R::hidden, false, kSkipDefault),
      defaulted("clips", &R::clips, std::vector<Clip>{}),
  };
};

ReadResult<TimelineTrackKind> parse_track_kind(Json value) {
  return JsonCodec<TimelineTrackKind>::read(std::move(value));
}

ReadResult<Track> deserialize_track(Json value) { return read_record<Track>(std::move(value)); }
Json serialize_track(const Track& track) { return write_record(track); }

ReadResult<std::vector<Track>> parse_track_list(Json value) {
  return JsonCodec<std::vector<Track>>::read(std::move(value));
}

}  // namespace kr::project
