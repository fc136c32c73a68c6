#pragma once
// The motion state of an open package: the first scene's zooms prepared for
// playback with the springs of the zoom viewport, and the cursor's springs.
// Package opening and every refresh build it anew; the frame scene steps it
// from frame to frame.

#include <array>
#include <cstdint>
#include <map>

#include "engine/cursor_motion.hpp"
#include "engine/input_timeline.hpp"
#include "engine/springs.hpp"
#include "engine/zoom_viewport.hpp"
#include "project/config/values.hpp"
#include "project/package/package_files.hpp"
#include "session/output_layout.hpp"

namespace kr::session {

struct MotionState {
  // The usable zooms with their follow paths, the viewport springs resting
  // on the output layout's screen, and the frame area and screen size the
  // viewport works in (the frame scene replaces those by the ones of each
  // frame's camera layout). Not initialised: the first frame snaps.
  engine::ZoomPlan zoom_motion;
  // The cursor's springs at rest (position 0, press scale 1), not
  // initialised.
  engine::CursorMotion cursor_motion;
};

// Follow paths made for earlier motion states of one session, by what decides
// them (the zoom's range, the part's picture in capture units, the visible
// fraction), so that a refresh after an edit that moved no zoom computes
// none. Valid for one input timeline only.
struct FollowPathCache {
  std::map<std::array<std::int64_t, 8>, engine::FollowPath> paths;
};

// The motion state of `package` (its first scene and configuration; a
// project without scenes has no zooms) for a capture rectangle of
// `capture_width` x `capture_height` (the input events' units), the
// recording's `input_timeline` and `layout`.
//
// Zooms: every zoom range that is enabled and ends after it starts, in
// ascending order of start (stable, over the total order of floats). Each
// is placed in the screen part in effect at its start (the first part for an
// earlier start). Unless its type is "manual" it follows the pointer inside
// that part's picture (`uv` times the capture size), with the visible
// fraction per axis the frame's size over the screen's size at the zoom's
// level (below 1 counts as 1), at most 1.
//
// Springs: the viewport's take `screenMovementSpring`, the cursor's x, y and
// press `mouseMovementSpring` or, without one, springs that land at once.
//
// With `cache`, paths found there are taken from it, and afterwards it holds
// just the paths of this state. Cannot fail.
MotionState build_motion_state(const project::PackageFiles& package, double capture_width, double capture_height,
                               const engine::InputTimeline& input_timeline, const OutputLayout& layout,
                               FollowPathCache* cache = nullptr);

// Four springs (x, y, width, height) smoothing the camera's rectangle.
using CameraSprings = std::array<engine::SpringState, 4>;

// Camera springs at rest at 0 with the parameters of `spring` (a missing
// precision is 0.002, a missing clamp counts as set).
CameraSprings new_camera_springs(const project::Spring& spring);

// Gives `springs` the parameters of `spring` (as `new_camera_springs`),
// keeping their positions, velocities, targets and thresholds.
void set_camera_spring_parameters(CameraSprings& springs, const project::Spring& spring);

}  // namespace kr::session
