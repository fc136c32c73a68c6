#include "engine/cursor_motion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kr::engine {

namespace {

constexpr double kPressHoldMs = 500;   // a press pulls the cursor this long
constexpr double kPressedScale = 0.9;
constexpr double kSpeedWindowMs = 120; // older movement counts as standing still
constexpr double kSpeedSmoothingMs = 120;
constexpr double kTiltDelayMs = 500;
constexpr double kTiltPerSpeed = 12;
constexpr double kMaxTilt = 20;

// The latest click (by time; the later in the list on equal times) at or
// before `t` and at most `max_age` ms before it, among the presses only when
// `presses_only`. Clicks stay in file order, so this is a linear walk; a
// recording has few clicks.
const ClickPoint* latest_click(const InputTimeline& timeline, double t, double max_age,
                               bool presses_only) {
  const ClickPoint* latest = nullptr;
  for (const ClickPoint& click : timeline.clicks) {
    if (presses_only && !click.down) continue;
    if (!(click.time_ms <= t && t - click.time_ms <= max_age)) continue;
    if (latest == nullptr || click.time_ms >= latest->time_ms) latest = &click;
  }
  return latest;
}

// Horizontal speed from the last two cursor points at or before t, when the
// later of them is recent.
double horizontal_speed(const InputTimeline& timeline, std::size_t count, double t) {
  if (count < 2) return 0;
  const MousePoint& a = timeline.mouse_points[count - 2];
  const MousePoint& b = timeline.mouse_points[count - 1];
  if (!(t - b.time_ms <= kSpeedWindowMs)) return 0;
  return (b.x - a.x) / std::max(b.time_ms - a.time_ms, 1.0);
}

}  // namespace

CursorMotion new_cursor_motion(const std::optional<project::Spring>& mouse_spring) {
  CursorMotion motion;
  motion.x = mouse_spring ? spring_state(*mouse_spring) : snapping_spring();
  motion.y = motion.x;
  motion.press_scale = motion.x;
  motion.rotation = rotation_spring();
  return motion;
}

std::optional<CursorState> cursor_state_at(CursorMotion& motion, const InputTimeline& timeline,
                                           double t, double dt, double rotation_ratio,
                                           double base_rotation, bool rotation_on) {
  if (timeline.mouse_points.empty()) return std::nullopt;

  const std::size_t count = mouse_points_until(timeline, t);
  const MousePoint& point = timeline.mouse_points[count > 0 ? count - 1 : 0];
  double px = point.x;
  double py = point.y;
  if (const ClickPoint* press = latest_click(timeline, t, kPressHoldMs, true)) {
    px = press->x;
    py = press->y;
  }

  if (!motion.initialised) {
    spring_reset(motion.x, px);
    spring_reset(motion.y, py);
    spring_reset(motion.press_scale, 1);
    spring_reset(motion.rotation, 0);
    motion.smoothed_speed = 0;
    motion.start_ms = t;
    motion.initialised = true;
  }

  CursorState state;
  state.x = spring_step(motion.x, px, dt);
  state.y = spring_step(motion.y, py, dt);

  const ClickPoint* last_click =
      latest_click(timeline, t, std::numeric_limits<double>::infinity(), false);
  const double press_target = last_click && last_click->down ? kPressedScale : 1;
  state.press_scale = spring_step(motion.press_scale, press_target, dt);

  const double speed = horizontal_speed(timeline, count, t);
  // A step that is not forward in time leaves the smoothed speed: a negative
  // one would blow it up, one that is not a number would poison it for good.
  if (dt > 0) {
    motion.smoothed_speed += (speed - motion.smoothed_speed) * (1 - std::exp(-dt / kSpeedSmoothingMs));
  }

  double tilt = 0;
  if (rotation_on && t - motion.start_ms >= kTiltDelayMs) {
    tilt = std::clamp(motion.smoothed_speed * kTiltPerSpeed * rotation_ratio, -kMaxTilt, kMaxTilt);
  }
  state.rotation = base_rotation + spring_step(motion.rotation, tilt, dt);
  return state;
}

}  // namespace kr::engine
