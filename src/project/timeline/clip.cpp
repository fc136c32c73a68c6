#include "project/timeline/clip.hpp"

namespace kr::project {

template <>
struct RecordSchema<Link> {
  static constexpr std::string_view name = "Link";
  static inline const auto fields = std::tuple{
      field("sourceMs", &Link::sourceMs),
  };
};

template <>
struct RecordSchema<Clip> {
  using R = Clip;
  static constexpr std::string_view name = "Clip";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("media", &R::media, Absent::Omit),
      defaulted("outputStartMs", &R::outputStartMs, 0.0),
      defaulted("sourceStartMs", &R::sourceStartMs, 0.0),
      defaulted("sourceEndMs", &R::sourceEndMs, 0.0),
      defaulted("speed", &R::speed, 1.0),
      field("volume", &R::volume, Absent::Omit),
      field("link", &R::link, Absent::Omit),
      field("placement", &R::placement, Absent::Omit),
      field("rect01", &R::rect01, Absent::Omit),
      field("text", &R::text, Absent::Omit),
      field("animIn", &R::animIn, Absent::Omit),
      field("animOut", &R::animOut, Absent::Omit),
      defaulted("cornerRatio", &R::cornerRatio, 0.0, kSkipDefault),
      defaulted("shadow", &R::shadow, 0.0, kSkipDefault),
      defaulted("backdropBlur", &R::backdropBlur, 0.0, kSkipDefault),
      defaulted("backdropDim", &R::backdropDim, 0.0, kSkipDefault),
  };
};

ReadResult<Link> deserialize_link(Json value) { return read_record<Link>(std::move(value)); }
Json serialize_link(const Link& link) { return write_record(link); }

ReadResult<Clip> parse_clip(Json value) { return read_record<Clip>(std::move(value)); }
Json serialize_clip(const Clip& clip) { return write_record(clip); }

}  // namespace kr::project
