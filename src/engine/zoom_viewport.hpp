#pragma once
// The zoomed view of the screen: which zoom range is active at a source time,
// where it looks and how far it magnifies, the rectangle the whole (possibly
// enlarged) screen image is drawn into, and the path a zoom follows when it
// tracks the pointer.
//
// Times are source times in milliseconds (the recording's clock, as in the
// project's zoom ranges and the InputTimeline). Positions of follow paths are
// fractions 0 to 1 of a reference rectangle.

#include <vector>

#include "engine/input_timeline.hpp"
#include "engine/springs.hpp"
#include "project/config/values.hpp"
#include "project/document/zoom.hpp"

namespace kr::engine {

// Where a zoom that tracks the pointer looks: one point per 10 ms from
// `start_ms` on.
struct FollowPath {
  std::vector<project::Point> samples;
  double start_ms = 0;
};

// A zoom range of the plan with the path it follows ("manual" zooms keep an
// empty path).
struct ZoomPlanEntry {
  project::Zoom zoom;
  FollowPath path;
};

// The zooms of an opened package and the springs of the view. The owner fills
// it: only enabled zoom ranges that end after they start, the frame area the
// screen is drawn in, the screen's size at level 1, the configuration's
// `startAnimationEarly`, and the four springs with the parameters of
// `screenMovementSpring`. It starts uninitialised, so the first smoothed
// view snaps.
struct ZoomPlan {
  std::vector<ZoomPlanEntry> entries;
  project::Rect frame_area;
  double screen_width = 0;
  double screen_height = 0;
  bool start_animation_early = false;  // zooms begin gliding 350 ms early
  SpringState x;
  SpringState y;
  SpringState width;
  SpringState height;
  bool initialised = false;
};

// Where the whole screen image is drawn at a time.
struct ZoomViewport {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool instant = false;  // the active zoom has no easing: the view jumps
};

// The view at source time `t`, with the view resting on `rest` (fractions)
// when no zoom is active.
// - The active entry is the first whose range holds t (start included, end
//   not); without one and with `start_animation_early`, the first that starts
//   within the next 350 ms.
// - A "manual" zoom looks at its `manualTargetPoint` (the centre without one);
//   another looks along its path (the centre when the path is empty),
//   interpolated linearly between the samples around t.
// - The screen is drawn at max(level, 1) times its size. Per axis the target
//   lands at the area's centre as far as the drawn image can still cover the
//   area; an image smaller than the area is centred.
ZoomViewport zoom_viewport_at(const ZoomPlan& plan, double t, project::Point rest);

// The view at `t` as the springs approach it over `dt` ms. An instant zoom,
// and the first call on a plan, put the springs at rest on the computed view,
// mark the plan initialised and return that view.
project::Rect zoom_viewport_smoothed(ZoomPlan& plan, double t, project::Point rest, double dt);

// The path of a zoom from `start_ms` to `end_ms` that follows the pointer (the
// last cursor point, or a more recent caret point) inside `reference`, with
// `visible` the fraction of the reference shown per axis (at most 1).
// - Empty (no samples, `start_ms` 0) when the zoom has no length or the
//   timeline has neither cursor nor caret points.
// - Otherwise ceil((end - start) / 10) + 1 samples: the pointer, with a dead
//   zone of 0.1 x `visible` per axis around the followed point, and smoothed
//   by a Gaussian of 120 ms, is shown 150 ms early, so the view leads the
//   cursor. A path longer than about 2.9 hours of samples stops where the
//   pointer rests for good: reading past its end gives the same point.
FollowPath zoom_follow_path(const InputTimeline& timeline, double start_ms, double end_ms,
                            const project::Rect& reference, project::Point visible);

}  // namespace kr::engine
