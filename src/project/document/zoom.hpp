#pragma once
// A zoom: over a stretch of source time the output view magnifies part of
// the recording, following the cursor and the clicks or staying on one fixed
// point. The record checks nothing about its range: a start after its end, or
// overlapping zooms, are stored as they are.

#include <optional>
#include <string>

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

struct Zoom {
  std::string id;
  double zoom = 1;  // magnification
  // "follow-click-groups" or "manual"; any other text is kept. A zoom is
  // manual when this equals "manual" exactly.
  std::string type;
  // The point a manual zoom stays on, fractions of the recording, (0, 0) at
  // the top left.
  std::optional<Point> manualTargetPoint;
  bool isDisabled = false;
  double sourceStartMs = 0;
  double sourceEndMs = 0;
  bool hasInstantAnimation = false;  // no easing in and out
  std::optional<std::string> presentation;  // carried, not interpreted
  std::optional<Json> loupeOptions;  // carried, not interpreted
  JsonMap extra;
};

// Reads a zoom object (anything else fails expecting "struct Zoom"). Required,
// in the order they are looked for: id, zoom, type, sourceStartMs,
// sourceEndMs. `isDisabled` and `hasInstantAnimation` read as false when
// missing (null fails expecting "a boolean"); `manualTargetPoint`,
// `presentation` and `loupeOptions` read null as absent. Other keys are kept.
ReadResult<Zoom> deserialize_zoom(Json value);
// id, zoom, type, manualTargetPoint (when set), isDisabled, sourceStartMs,
// sourceEndMs, hasInstantAnimation, presentation and loupeOptions (when set),
// then the extras.
Json serialize_zoom(const Zoom& zoom);

// A new zoom that follows the cursor and the clicks: a fresh id, the times
// floored to whole milliseconds, `zoom` as given (not clamped), both flags
// false, nothing else set.
Zoom new_click_zoom(double start_ms, double end_ms, double zoom);
// The same, of type "manual", staying on (x, y) as given (not clamped).
Zoom new_manual_zoom(double start_ms, double end_ms, double zoom, double x, double y);

template <> struct JsonCodec<Zoom> : CodecOf<deserialize_zoom, serialize_zoom> {};

}  // namespace kr::project
