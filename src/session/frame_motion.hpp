#pragma once
// The motion of the frame scene: where the springs of the zoomed view, the
// cursor and the camera box stand at an output time.
//
// The motion at a time depends on that time alone, not on the frames built
// before, so a frame is the same whether playback reaches it, a seek jumps
// to it or the export renders it. It starts at rest at the start of the
// video, after every title card and after every cut (a slice whose source
// start lies more than 1 ms from the previous slice's source end), and again
// where the screen part changes. From such a start the springs are stepped
// on a fixed grid of output time (the frame times of 60 frames a second from
// output 0), each step heading for the targets at its end, and from the last
// grid point to the time itself.
//
// Springs forget where they started: after their memory (`motion_memory_ms`,
// a few seconds) what is left of any difference is below 1e-8 of it. So a
// time far from its start is stepped from rest at the start of a window
// instead: the windows begin every memory's length of output time, and a
// time is stepped from the start of the window one to two memories before it
// (or from its start, when that is later). Moving to the next window changes
// the motion by far less than a pixel, and no time needs more than two
// memories of steps.
//
// The session keeps the motion at grid points (every half second, and the
// last one reached), so playing steps only the grid points it passes, and a
// seek to a time seen before steps at most half a second.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/cursor_motion.hpp"
#include "engine/springs.hpp"
#include "engine/timeline.hpp"
#include "project/config/config.hpp"
#include "project/config/values.hpp"
#include "project/document/slice.hpp"
#include "session/camera_layout.hpp"
#include "session/motion_state.hpp"

namespace kr::session {

struct EditSession;

// The grid of the motion: grid point n lies at output time n × 1000 / 60 ms.
inline constexpr double kMotionGridFps = 60;
// The motion is kept at every grid point whose index is a multiple of this.
inline constexpr std::int64_t kMotionKeepEvery = 30;
// The moments a motion cache keeps at most: 20 minutes of output.
inline constexpr std::size_t kMotionKeptLimit = 2400;
// What is left of a difference after the motion's memory, and the bounds of
// that memory (springs that take longer to forget still start a window every
// kMotionMemoryMaxMs).
inline constexpr double kMotionForgotten = 1e-8;
inline constexpr double kMotionMemoryMinMs = 2000;
inline constexpr double kMotionMemoryMaxMs = 30000;

// The springs of the frame scene at one moment.
struct MotionSnapshot {
  engine::CursorMotion cursor;
  std::array<engine::SpringState, 4> view;  // the zoom viewport: x, y, width, height
  bool view_initialised = false;
  CameraSprings camera;
  bool camera_primed = false;
  std::size_t screen_part = 0;
};

// The motion stepped from rest at `anchor` (output ms), at grid point `index`.
struct KeptMotion {
  double anchor = 0;
  std::int64_t index = 0;
  MotionSnapshot motion;
};

// The motion kept for one revision of a session's project; any other
// revision finds it stale and starts it anew.
struct MotionCache {
  std::optional<std::uint64_t> revision;
  std::vector<double> starts;   // `motion_starts` of the segments
  std::int64_t window_steps = 1;  // the motion's memory in grid steps
  std::map<std::pair<double, std::int64_t>, MotionSnapshot> kept;  // by anchor and grid index
  // At most this many moments are kept: past it the one farthest from the
  // newest goes, so that playing an hour through keeps memory flat (a kept
  // moment only saves stepping; a frame is the same without it).
  std::size_t kept_limit = kMotionKeptLimit;
  std::optional<KeptMotion> last;  // the last grid point stepped to
};

// What decides a screen frame at an output time, before anything is drawn.
struct FramePoint {
  double source_ms = 0;          // the source time shown
  std::size_t screen_part = 0;   // the screen part in effect there
  double time_scale = 1;         // the segment's (1 without a segment)
  const project::Slice* slice = nullptr;  // the segment's slice; valid while the project is unchanged
  CameraPlacement placement;     // the camera layout's, with the screen part's layout
  bool camera_visible = false;   // a camera source, not hidden, not "screen-only"
};

// The frame point at output time `tc` (already within the video).
FramePoint frame_point(const EditSession& session, double tc);

// What the springs give a frame.
struct FrameMotion {
  std::optional<engine::CursorState> cursor;  // none without mouse points
  project::Rect viewport;                     // where the whole screen image is drawn, layout units
  bool zoomed = false;                        // a zoom holds at the frame's source time (or is about to)
  std::optional<project::Rect> camera;        // the camera's box, layout units; none when not shown
};

// How fast `spring` forgets where it started, per second: the slower decay
// of its motion. Infinite for one that lands at once (mass 0 or below), 0
// for one that never comes to rest (no stiffness or no damping).
double spring_forgetting_rate(const engine::SpringState& spring);

// The output time after which the motion of `config` over `segments` has
// forgotten where it started (a difference shrinks below kMotionForgotten):
// for its slowest spring (the view's and camera's `screenMovementSpring`,
// the cursor's `mouseMovementSpring`, the tilt's), stretched by the
// slowest slice's time scale, within kMotionMemoryMinMs ... kMotionMemoryMaxMs.
double motion_memory_ms(const project::Config& config, const engine::SegmentList& segments);

// The output times where the motion starts at rest, ascending: the output
// start of the first segment that is not a card, and of every later segment
// that is not a card and follows a card or a cut.
std::vector<double> motion_starts(const engine::SegmentList& segments);

// The motion of the screen frame at output time `tc` (within the video, not
// on a card), whose frame point is `point`. Leaves the session's springs
// (`cursor_motion`, the springs of `zoom_motion`, `camera_springs`) at `tc`
// and fills `motion_cache`.
FrameMotion frame_motion_at(EditSession& session, double tc, const FramePoint& point);

}  // namespace kr::session
