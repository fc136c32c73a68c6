#include "engine/zoom_viewport.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace kr::engine {

namespace {

constexpr double kEarlyStartMs = 350;
constexpr double kSampleMs = 10;
// The view shows the pointer this much ahead of time.
constexpr double kLeadMs = 150;
// The follow point starts where the pointer was this long before the zoom.
constexpr double kStartLookBackMs = 210;
// Smoothing window: raw samples k - 36 ... k + 36 around each output sample.
constexpr int kHalfWindow = 36;
constexpr double kGaussianDenominator = 288;  // 2 x 12^2: a sigma of 12 samples
constexpr double kDeadZone = 0.1;
// Paths longer than this many samples stop where the pointer rests for good.
constexpr double kLongPathSamples = 1 << 20;

const ZoomPlanEntry* active_entry(const ZoomPlan& plan, double t) {
  for (const ZoomPlanEntry& entry : plan.entries) {
    if (entry.zoom.sourceStartMs <= t && t < entry.zoom.sourceEndMs) return &entry;
  }
  if (!plan.start_animation_early) return nullptr;
  for (const ZoomPlanEntry& entry : plan.entries) {
    if (entry.zoom.sourceStartMs - kEarlyStartMs <= t && t < entry.zoom.sourceStartMs) return &entry;
  }
  return nullptr;
}

project::Point path_point(const FollowPath& path, double t) {
  const std::size_t n = path.samples.size();
  if (n == 0) return {0.5, 0.5};
  const double last = static_cast<double>(n - 1);
  double u = (t - path.start_ms) / kSampleMs;
  u = std::isnan(u) ? 0 : std::clamp(u, 0.0, last);
  const std::size_t k = std::min(static_cast<std::size_t>(std::floor(u)), n - 1);
  const double frac = u - static_cast<double>(k);
  const project::Point& a = path.samples[k];
  const project::Point& b = path.samples[std::min(k + 1, n - 1)];
  return {a.x + frac * (b.x - a.x), a.y + frac * (b.y - a.y)};
}

project::Point target_point(const ZoomPlanEntry& entry, double t) {
  if (entry.zoom.type == "manual") {
    return entry.zoom.manualTargetPoint.value_or(project::Point{0.5, 0.5});
  }
  return path_point(entry.path, t);
}

// The drawn image's origin on one axis: area origin `a`, area length `l`,
// drawn length `d`, target fraction `p`.
double axis_origin(double a, double l, double d, double p) {
  if (d < l) return a + (l - d) / 2;
  p = std::clamp(p, 0.0, 1.0);
  return std::clamp(a + l / 2 - p * d, a + l - d, a);
}

// The pointer at time `t`: the last cursor point at or before it (the first
// one when all are later), unless a caret point at or before it is more
// recent than that point (or there are no cursor points at all).
std::optional<project::Point> pointer_at(const InputTimeline& timeline, double t) {
  const std::size_t carets = caret_points_until(timeline, t);
  const CaretPoint* caret = carets > 0 ? &timeline.caret_points[carets - 1] : nullptr;
  if (timeline.mouse_points.empty()) {
    if (caret == nullptr) return std::nullopt;
    return project::Point{caret->x, caret->y};
  }
  const std::size_t cursors = mouse_points_until(timeline, t);
  const MousePoint& cursor = timeline.mouse_points[cursors > 0 ? cursors - 1 : 0];
  if (caret != nullptr && caret->time_ms > cursor.time_ms) return project::Point{caret->x, caret->y};
  return project::Point{cursor.x, cursor.y};
}

double fraction_of(double position, double origin, double size) {
  return std::clamp((position - origin) / std::max(size, 0.000001), 0.0, 1.0);
}

// The latest finite time of a sorted point list; -infinity without one.
template <typename Point>
double last_finite_time(const std::vector<Point>& points) {
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    if (std::isfinite(it->time_ms)) return it->time_ms;
  }
  return -std::numeric_limits<double>::infinity();
}

// The number of output samples after the first: g = ceil(span / 10), for a
// very long zoom lowered to where the pointer rests for good. From raw
// sample i0 on (the first at or after the timeline's last finite time) the
// pointer no longer changes, so every raw sample from i0 on, and every
// output sample from i0 on, is the same point.
double sample_steps(const InputTimeline& timeline, double start_ms, double end_ms) {
  const double g = std::ceil((end_ms - start_ms) / kSampleMs);
  if (g <= kLongPathSamples) return g;
  const double last = std::max(last_finite_time(timeline.mouse_points),
                               last_finite_time(timeline.caret_points));
  const double i0 = std::max(std::ceil((last - start_ms - kLeadMs) / kSampleMs) + kHalfWindow, 0.0);
  return std::min(g, std::max(kLongPathSamples, i0));
}

}  // namespace

ZoomViewport zoom_viewport_at(const ZoomPlan& plan, double t, project::Point rest) {
  const ZoomPlanEntry* entry = active_entry(plan, t);
  const double level = entry ? std::max(entry->zoom.zoom, 1.0) : 1.0;
  const project::Point target = entry ? target_point(*entry, t) : rest;
  const project::Rect& area = plan.frame_area;
  ZoomViewport view;
  view.width = plan.screen_width * level;
  view.height = plan.screen_height * level;
  view.x = axis_origin(area.x, area.width, view.width, target.x);
  view.y = axis_origin(area.y, area.height, view.height, target.y);
  view.instant = entry && entry->zoom.hasInstantAnimation;
  return view;
}

project::Rect zoom_viewport_smoothed(ZoomPlan& plan, double t, project::Point rest, double dt) {
  const ZoomViewport view = zoom_viewport_at(plan, t, rest);
  if (view.instant || !plan.initialised) {
    spring_reset(plan.x, view.x);
    spring_reset(plan.y, view.y);
    spring_reset(plan.width, view.width);
    spring_reset(plan.height, view.height);
    plan.initialised = true;
    return {view.x, view.y, view.width, view.height};
  }
  return {spring_step(plan.x, view.x, dt), spring_step(plan.y, view.y, dt),
          spring_step(plan.width, view.width, dt), spring_step(plan.height, view.height, dt)};
}

FollowPath zoom_follow_path(const InputTimeline& timeline, double start_ms, double end_ms,
                            const project::Rect& reference, project::Point visible) {
  FollowPath path;
  if (!(start_ms < end_ms) || !std::isfinite(start_ms)) return path;
  if (timeline.mouse_points.empty() && timeline.caret_points.empty()) return path;

  const auto fraction_at = [&](double t) -> std::optional<project::Point> {
    const std::optional<project::Point> pointer = pointer_at(timeline, t);
    if (!pointer) return std::nullopt;
    return project::Point{fraction_of(pointer->x, reference.x, reference.width),
                          fraction_of(pointer->y, reference.y, reference.height)};
  };

  const auto g = static_cast<std::size_t>(sample_steps(timeline, start_ms, end_ms));
  const std::size_t raw_count = g + 1 + 2 * kHalfWindow;
  const double wx = kDeadZone * visible.x;
  const double wy = kDeadZone * visible.y;
  const auto follow = [](double& f, double q, double w) {
    if (f + w < q) {
      f = q - w;
    } else if (f - w > q) {
      f = q + w;
    }
  };

  project::Point f = fraction_at(start_ms - kStartLookBackMs).value_or(project::Point{0.5, 0.5});
  std::vector<project::Point> raw(raw_count);
  for (std::size_t i = 0; i < raw_count; ++i) {
    const double t =
        start_ms + kLeadMs + (static_cast<double>(i) - kHalfWindow) * kSampleMs;
    if (const std::optional<project::Point> q = fraction_at(t)) {
      follow(f.x, q->x, wx);
      follow(f.y, q->y, wy);
    }
    raw[i] = f;
  }

  std::array<double, 2 * kHalfWindow + 1> weights{};
  double weight_sum = 0;
  for (int m = -kHalfWindow; m <= kHalfWindow; ++m) {
    weights[static_cast<std::size_t>(m + kHalfWindow)] =
        std::exp(-static_cast<double>(m * m) / kGaussianDenominator);
  }
  for (double w : weights) weight_sum += w;

  path.samples.resize(g + 1);
  for (std::size_t k = 0; k <= g; ++k) {
    double x = 0;
    double y = 0;
    for (std::size_t j = 0; j < weights.size(); ++j) {
      x += weights[j] * raw[k + j].x;
      y += weights[j] * raw[k + j].y;
    }
    path.samples[k] = {x / weight_sum, y / weight_sum};
  }
  path.start_ms = start_ms;
  return path;
}

}  // namespace kr::engine
