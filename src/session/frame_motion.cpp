#include "session/frame_motion.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "session/camera_layer.hpp"
#include "session/cursor_layers.hpp"
#include "session/edit_session.hpp"
#include "session/session_queries.hpp"

namespace kr::session {
namespace {

double grid_time(std::int64_t n) { return double(n) * 1000.0 / kMotionGridFps; }

// The last grid point at or before `t` (finite).
std::int64_t grid_index_at_or_before(double t) {
  auto n = static_cast<std::int64_t>(std::floor(t * kMotionGridFps / 1000.0));
  while (grid_time(n + 1) <= t) ++n;
  while (grid_time(n) > t) --n;
  return n;
}

void load(EditSession& session, const MotionSnapshot& motion) {
  session.cursor_motion = motion.cursor;
  engine::ZoomPlan& plan = session.zoom_motion;
  plan.x = motion.view[0];
  plan.y = motion.view[1];
  plan.width = motion.view[2];
  plan.height = motion.view[3];
  plan.initialised = motion.view_initialised;
  session.camera_springs = motion.camera;
  session.camera_springs_primed = motion.camera_primed;
}

MotionSnapshot snapshot(const EditSession& session, std::size_t screen_part) {
  const engine::ZoomPlan& plan = session.zoom_motion;
  return {session.cursor_motion,     {plan.x, plan.y, plan.width, plan.height}, plan.initialised,
          session.camera_springs,    session.camera_springs_primed,             screen_part};
}

// One step of every spring to `point`, `step_ms` of source time after the
// springs' moment; with `reset` they are put at rest on their targets
// instead.
FrameMotion step_motion(EditSession& session, const FramePoint& point, double step_ms, bool reset) {
  const project::Config& config = session.package.project.config;
  const double u = point.source_ms;
  set_cursor_spring_parameters(session.cursor_motion, config.animations.mouseMovementSpring,
                               point.slice && point.slice->disableSmoothMouseMovement);
  if (reset) reset_cursor_motion(session.cursor_motion, session.input_timeline, u);

  FrameMotion motion;
  motion.cursor = engine::cursor_state_at(session.cursor_motion, session.input_timeline, u, step_ms,
                                          config.cursor.rotateOnXMovementRatio, config.cursor.baseRotation,
                                          config.cursor.rotationMode == "velocity");
  const ScreenPart& part = session.output_layout.parts[point.screen_part];
  const project::Size bounds{session.sources.capture_rect.width, session.sources.capture_rect.height};
  const InputMapping rest_mapping{bounds, part.uv, {}};
  const project::Point rest =
      motion.cursor ? rest_mapping.fraction(motion.cursor->x, motion.cursor->y) : project::Point{0.5, 0.5};
  motion.viewport = frame_zoom_viewport(session.zoom_motion, point.placement, u, rest, step_ms, reset);
  motion.zoomed = zoom_active(session.zoom_motion, u);

  const std::optional<project::Rect> target =
      point.camera_visible ? camera_target_rect(point.placement, motion.viewport, motion.zoomed) : std::nullopt;
  if (target)
    motion.camera =
        camera_spring_rect(session.camera_springs, session.camera_springs_primed, *target, step_ms, reset);
  else
    session.camera_springs_primed = false;  // it snaps into place when it comes back
  return motion;
}

}  // namespace

FramePoint frame_point(const EditSession& session, double tc) {
  const project::Config& config = session.package.project.config;
  const project::Scene& scene = session.package.project.scenes.front();
  FramePoint point;
  if (const auto segment = engine::segment_index_at(session.segments, tc)) {
    const engine::Segment& here = session.segments[*segment];
    point.time_scale = here.time_scale;
    if (here.slice_index < scene.slices.size()) point.slice = &scene.slices[here.slice_index];
  }
  point.source_ms = frame_source_time(session, tc);
  point.screen_part = screen_part_index_at(session.output_layout.parts, point.source_ms);
  const project::LayoutConfig layout = camera_layout_params(config.defaultLayout, scene.layouts, point.source_ms);
  point.camera_visible = session.camera && !config.camera.hide && layout.type != "screen-only";
  point.placement = camera_layout_placement(layout, session.output_layout.parts[point.screen_part].layout,
                                            config.camera.aspectRatio);
  return point;
}

double spring_forgetting_rate(const engine::SpringState& spring) {
  const double m = spring.mass, k = spring.stiffness, c = spring.damping;
  if (!(m > 0)) return std::numeric_limits<double>::infinity();
  if (!(k > 0) || !(c > 0)) return 0;
  const double discriminant = c * c - 4 * m * k;
  if (discriminant < 0) return c / (2 * m);  // it swings, inside a decaying envelope
  return (c - std::sqrt(discriminant)) / (2 * m);  // the slower of its two decays
}

double motion_memory_ms(const project::Config& config, const engine::SegmentList& segments) {
  // The cursor's tilt also follows a smoothed speed, which forgets faster
  // (in 120 ms) than the tilt's own spring.
  double rate = std::min(spring_forgetting_rate(engine::spring_state(config.animations.screenMovementSpring)),
                         spring_forgetting_rate(engine::rotation_spring()));
  if (const auto& mouse = config.animations.mouseMovementSpring)
    rate = std::min(rate, spring_forgetting_rate(engine::spring_state(*mouse)));
  // A slowed-down slice steps the springs by less source time per output ms.
  double slowest = 1;
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (!segments[i].held && segments[i].time_scale > slowest) slowest = segments[i].time_scale;
  const double memory = std::log(1 / kMotionForgotten) / rate * 1000 * slowest;
  return std::clamp(memory, kMotionMemoryMinMs, kMotionMemoryMaxMs);
}

std::vector<double> motion_starts(const engine::SegmentList& segments) {
  std::vector<double> starts;
  bool after_break = true;  // nothing before the first segment
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const engine::Segment& here = segments[i];
    if (here.held) {
      after_break = true;
      continue;
    }
    const bool cut = i > 0 && std::abs(here.source_start_ms - segments[i - 1].source_end_ms) > 1;
    if (after_break || cut) starts.push_back(here.output_start_ms);
    after_break = false;
  }
  if (starts.empty()) starts.push_back(0);
  return starts;
}

namespace {

// Keeps `motion` under `key`, letting go of the moment farthest from it
// beyond the cache's limit.
void keep_moment(MotionCache& cache, std::pair<double, std::int64_t> key, MotionSnapshot motion) {
  cache.kept[key] = std::move(motion);
  while (cache.kept.size() > std::max<std::size_t>(cache.kept_limit, 1)) {
    const auto first = cache.kept.begin();
    const auto last = std::prev(cache.kept.end());
    const auto distance = [&](const std::pair<double, std::int64_t>& other) {
      return other.second > key.second ? other.second - key.second : key.second - other.second;
    };
    cache.kept.erase(distance(first->first) >= distance(last->first) ? first : last);
  }
}

}  // namespace

FrameMotion frame_motion_at(EditSession& session, double tc, const FramePoint& point) {
  MotionCache& cache = session.motion_cache;
  if (cache.revision != session.revision) {
    const std::size_t kept_limit = cache.kept_limit;
    cache = MotionCache{};
    cache.kept_limit = kept_limit;
    cache.revision = session.revision;
    cache.starts = motion_starts(session.segments);
    cache.window_steps = static_cast<std::int64_t>(
        std::ceil(motion_memory_ms(session.package.project.config, session.segments) * kMotionGridFps / 1000.0));
  }
  // Where the motion of tc is stepped from: its start, or the window's when
  // that lies later.
  const std::int64_t last = grid_index_at_or_before(tc);
  const auto after = std::upper_bound(cache.starts.begin(), cache.starts.end(), tc);
  const double start = after == cache.starts.begin() ? tc : *std::prev(after);
  const double anchor = std::max(start, grid_time((last / cache.window_steps - 1) * cache.window_steps));
  const std::int64_t first = grid_index_at_or_before(anchor) + 1;  // the first grid point after it

  // The latest kept moment of that motion at or before tc.
  std::int64_t from = first - 1;
  const MotionSnapshot* known = nullptr;
  if (cache.last && cache.last->anchor == anchor && cache.last->index >= first && cache.last->index <= last) {
    from = cache.last->index;
    known = &cache.last->motion;
  }
  if (auto kept = cache.kept.upper_bound({anchor, last}); kept != cache.kept.begin()) {
    --kept;
    if (kept->first.first == anchor && kept->first.second >= first && kept->first.second > from) {
      from = kept->first.second;
      known = &kept->second;
    }
  }

  double at = anchor;
  std::size_t part = 0;
  if (known) {
    load(session, *known);
    at = grid_time(from);
    part = known->screen_part;
  } else {
    const FramePoint at_anchor = frame_point(session, anchor);
    step_motion(session, at_anchor, 0, true);
    part = at_anchor.screen_part;
  }
  for (std::int64_t n = from + 1; n <= last; ++n) {
    const double g = grid_time(n);
    const FramePoint here = frame_point(session, g);
    step_motion(session, here, (g - at) / here.time_scale, here.screen_part != part);
    at = g;
    part = here.screen_part;
    if (n % kMotionKeepEvery == 0) keep_moment(cache, {anchor, n}, snapshot(session, part));
    if (n == last) cache.last = KeptMotion{anchor, n, snapshot(session, part)};
  }
  return step_motion(session, point, (tc - at) / point.time_scale, point.screen_part != part);
}

}  // namespace kr::session
