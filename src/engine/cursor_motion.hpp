#pragma once
// The drawn cursor, smoothed: its position glides along the recorded path, a
// press squashes it, and with the tilt switched on it leans into horizontal
// movement. The frame scene asks once per rendered frame, in time order.
//
// Times are source times in milliseconds; positions are those of the
// InputTimeline (relative to the recorded area).

#include <optional>

#include "engine/input_timeline.hpp"
#include "engine/springs.hpp"
#include "project/config/values.hpp"

namespace kr::engine {

// The cursor's smoothing state, kept from frame to frame. It starts
// uninitialised: the first call puts the springs at rest on the cursor.
struct CursorMotion {
  double smoothed_speed = 0;  // horizontal, units per ms
  double start_ms = 0;        // when the state was initialised
  SpringState x;
  SpringState y;
  SpringState press_scale;
  SpringState rotation;
  bool initialised = false;
};

// A new state whose x, y and press springs take `mouse_spring` (the snapping
// spring when absent) and whose rotation spring is rotation_spring().
CursorMotion new_cursor_motion(const std::optional<project::Spring>& mouse_spring);

struct CursorState {
  double x = 0;
  double y = 0;
  double press_scale = 1;  // 0.9 while pressed
  double rotation = 0;     // degrees
};

// The cursor at time `t`, `dt` ms after the previous call. Absent when the
// timeline has no cursor points.
// - It heads for the last cursor point at or before t (the first point when
//   all are later), or for the latest press at most 500 ms before t.
// - The press scale heads for 0.9 while the latest click at or before t is a
//   press, else for 1.
// - The tilt heads for 0, or with `rotation_on` and from 500 ms after the
//   state was initialised, for the smoothed horizontal speed x 12 x
//   `rotation_ratio`, clamped to -20 ... 20; `base_rotation` is added.
std::optional<CursorState> cursor_state_at(CursorMotion& motion, const InputTimeline& timeline,
                                           double t, double dt, double rotation_ratio,
                                           double base_rotation, bool rotation_on);

}  // namespace kr::engine
