#include "engine/input_timeline.hpp"

#include <algorithm>
#include <cmath>

namespace kr::engine {

namespace {

// True when a point at `time` lies at or before `t`. The lists are sorted
// under the total order of floats, which puts a negative NaN first and a
// positive one last; the answer follows that order so the bisection's
// predicate stays partitioned.
bool at_or_before(double time, double t) {
  if (std::isnan(time)) return std::signbit(time);
  return !(t < time);
}

template <typename Point>
std::size_t count_until(const std::vector<Point>& points, double t) {
  const auto end = std::partition_point(points.begin(), points.end(), [t](const Point& point) {
    return at_or_before(point.time_ms, t);
  });
  return static_cast<std::size_t>(end - points.begin());
}

}  // namespace

std::size_t mouse_points_until(const InputTimeline& timeline, double time_ms) {
  return count_until(timeline.mouse_points, time_ms);
}

std::size_t caret_points_until(const InputTimeline& timeline, double time_ms) {
  return count_until(timeline.caret_points, time_ms);
}

}  // namespace kr::engine
