#pragma once
// Hit areas: rectangles with a stable id that take no room in the layout and
// report what the pointer does over them, for panels that lay out their own
// geometry (the timeline's rows, handles and lanes).
//
// Where areas overlap, the one made last in the frame takes the pointer
// (a handle made after its box, a box after its lane), from the frame after
// the pointer arrives; `HitOrder::FirstMade` keeps the toolkit's own rule
// instead, where the first area made takes it. A press that moves past the
// toolkit's drag threshold is a drag and not a click. For the GUI thread,
// inside a window.

#include <imgui.h>

namespace kr::ui {

enum class HitOrder { LastMade, FirstMade };

struct HitResponse {
  ImGuiID id = 0;
  ImVec2 min{0, 0};
  ImVec2 max{0, 0};
  bool hovered = false;
  bool clicked = false;            // primary press and release without dragging
  bool secondary_clicked = false;  // secondary press and release over it
  bool double_clicked = false;     // a primary double-click
  bool drag_started = false;       // the primary press moved past the threshold
  bool dragging = false;           // a primary drag runs (also in its first and last frames)
  bool drag_stopped = false;       // the primary button let go after a drag
  ImVec2 pointer{0, 0};            // the pointer's position this frame
};

// The area `id` over [min, max]. The area's memory of a drag in progress is
// kept by the toolkit under `id`.
HitResponse hit_area(ImGuiID id, ImVec2 min, ImVec2 max, HitOrder order = HitOrder::LastMade);

// Asks for the grab cursor over an area that can be dragged: the closed hand
// while its drag runs, the open hand while it is hovered (ui/widget_host.hpp).
void request_grab_cursor_for(const HitResponse& area);

}  // namespace kr::ui
