#pragma once
// What the timeline panel hands each of its rows and lanes in a frame: the
// panel's rectangle (the clip for everything they draw and for their hit
// areas), the axis and view the panel settled, its painter, and the frame's
// seek, which a lane may set and the panel applies after every lane drew.

#include <optional>

#include <imgui.h>

#include "app/editor/axis.hpp"
#include "studio/timeline/ruler.hpp"

namespace kr::studio {

struct LaneFrame {
  TimelineRect area;
  const app::TimelineAxis& axis;
  app::TimelineScale scale;
  ImDrawList* painter;
  std::optional<double>& seek;

  // The output time under `x`.
  double time_at(float x) const { return app::timeline_time_at_x(scale, axis, x); }
  // The x of axis time `axis_ms`.
  float x_of_axis(double axis_ms) const { return app::axis_x(scale, axis_ms); }
};

}  // namespace kr::studio
