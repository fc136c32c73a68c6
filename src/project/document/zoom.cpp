#include "project/document/zoom.hpp"

#include <cmath>

#include "core/id.hpp"

namespace kr::project {

template <>
struct RecordSchema<Zoom> {
  using R = Zoom;
  static constexpr std::string_view name = "Zoom";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("zoom", &R::zoom),
      field("type", &R::type),
      field("manualTargetPoint", &R::manualTargetPoint, Absent::Omit),
      defaulted("isDisabled", &R::isDisabled, false),
      field("sourceStartMs", &R::sourceStartMs),
      field("sourceEndMs", &R::sourceEndMs),
      defaulted("hasInstantAnimation", &R::hasInstantAnimation, false),
      field("presentation", &R::presentation, Absent::Omit),
      field("loupeOptions", &R::loupeOptions, Absent::Omit),
  };
};

ReadResult<Zoom> deserialize_zoom(Json value) { return read_record<Zoom>(std::move(value)); }

Json serialize_zoom(const Zoom& zoom) { return write_record(zoom); }

Zoom new_click_zoom(double start_ms, double end_ms, double zoom) {
  Zoom z;
  z.id = core::new_id();
  z.zoom = zoom;
  z.type = "follow-click-groups";
  z.sourceStartMs = std::floor(start_ms);
  z.sourceEndMs = std::floor(end_ms);
  return z;
}

Zoom new_manual_zoom(double start_ms, double end_ms, double zoom, double x, double y) {
  Zoom z = new_click_zoom(start_ms, end_ms, zoom);
  z.type = "manual";
  z.manualTargetPoint = Point{x, y};
  return z;
}

}  // namespace kr::project
