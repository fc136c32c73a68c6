#pragma once
// The timeline's time ruler, snap guide and playhead, painted at the places
// the headless marks give (app/timeline/ruler_marks.hpp).

#include <imgui.h>

#include "app/editor/axis.hpp"
#include "app/timeline/snap.hpp"

namespace kr::studio {

// The panel's rectangle on screen: its top, left, right and bottom edges.
struct TimelineRect {
  float top = 0;
  float left = 0;
  float right = 0;
  float bottom = 0;
};

// The ruler's labels (13 points, centred 8 below the top, moved inside the
// panel's edges where they would be cut, and left out when their tick is
// outside them) and dots (radius 2,
// 23 below the top; half-step dots at 0.6 of the colour) in the theme's
// ruler colour, for a timeline of `output_end_ms`.
void paint_timeline_ruler(ImDrawList* painter, const TimelineRect& panel, const app::TimelineScale& scale,
                          const app::TimelineAxis& axis, double output_end_ms);

// The snap guide (when active and within the panel's edges): a 1-wide line
// in #ffd15c from below the ruler to the bottom.
void paint_snap_guide(ImDrawList* painter, const TimelineRect& panel, const app::SnapGuide& guide);

// The playhead at output time `playhead_ms` (when within the panel's edges):
// a 2-wide line from 24 below the top to the bottom and a head from 16 to 25
// below the top, in the theme's playhead colour.
void paint_playhead(ImDrawList* painter, const TimelineRect& panel, const app::TimelineScale& scale,
                    const app::TimelineAxis& axis, double playhead_ms);

}  // namespace kr::studio
