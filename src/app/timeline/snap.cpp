#include "app/timeline/snap.hpp"

#include <cmath>
#include <optional>

#include "project/editing/audio_clips.hpp"

namespace kr::app {
namespace {

float pixel_distance(const TimelineScale& scale, const TimelineAxis& axis, double a_ms, float b_x) {
  return std::abs(timeline_time_to_x(scale, axis, a_ms).first - b_x);
}

// A snap with its distance in pixels from the edge it pulls.
struct EdgeSnap {
  double time_ms = 0;
  float distance = 0;
};

std::optional<EdgeSnap> nearest_snap(const SnapTargets& t, double dragged_ms) {
  const float dragged_x = timeline_time_to_x(t.scale, t.axis, dragged_ms).first;
  std::optional<EdgeSnap> best;
  for (double candidate : t.candidates) {
    const float d = pixel_distance(t.scale, t.axis, candidate, dragged_x);
    if (d <= kSnapDistancePx && (!best || d < best->distance)) best = EdgeSnap{candidate, d};
  }
  const float to_playhead = pixel_distance(t.scale, t.axis, t.playhead_ms, dragged_x);
  if (to_playhead <= kSnapDistancePx && (!best || to_playhead < best->distance)) {
    best = EdgeSnap{t.playhead_ms, to_playhead};
  }
  return best;
}

void light(const SnapTargets& t, SnapGuide& guide, double time_ms) {
  guide.active = true;
  guide.x = timeline_time_to_x(t.scale, t.axis, time_ms).first;
}

}  // namespace

SnapResult snap_time_to_edges(std::span<const double> candidates, double playhead_ms, double dragged_ms,
                              const TimelineScale& scale, const TimelineAxis& axis) {
  const std::optional<EdgeSnap> best = nearest_snap({candidates, playhead_ms, scale, axis}, dragged_ms);
  if (!best) return {};
  return {true, best->time_ms};
}

double snap_edge(const SnapTargets& targets, double edge_ms, SnapGuide& guide) {
  if (targets.shift_held) {
    guide.active = false;
    return edge_ms;
  }
  const std::optional<EdgeSnap> snap = nearest_snap(targets, edge_ms);
  if (!snap) return edge_ms;
  light(targets, guide, snap->time_ms);
  return snap->time_ms;
}

std::optional<RangeEdgeSnap> snap_moved_range(const SnapTargets& targets, std::optional<double> start_ms,
                                              std::optional<double> end_ms, SnapGuide& guide) {
  if (targets.shift_held) {
    guide.active = false;
    return std::nullopt;
  }
  const std::optional<EdgeSnap> start = start_ms ? nearest_snap(targets, *start_ms) : std::nullopt;
  const std::optional<EdgeSnap> end = end_ms ? nearest_snap(targets, *end_ms) : std::nullopt;
  const bool start_wins = start && (!end || start->distance <= end->distance);
  const std::optional<EdgeSnap>& winner = start_wins ? start : end;
  if (!winner) return std::nullopt;
  light(targets, guide, winner->time_ms);
  return RangeEdgeSnap{start_wins, winner->time_ms};
}

double snap_moved_clip(const SnapTargets& targets, double start_ms, double length_ms, SnapGuide& guide) {
  if (targets.shift_held) {
    guide.active = false;
    return start_ms;
  }
  if (const std::optional<EdgeSnap> start = nearest_snap(targets, start_ms)) {
    light(targets, guide, start->time_ms);
    return start->time_ms;
  }
  if (const std::optional<EdgeSnap> end = nearest_snap(targets, start_ms + length_ms)) {
    light(targets, guide, end->time_ms);
    return end->time_ms - length_ms;
  }
  return start_ms;
}

std::vector<double> timeline_snap_times(const engine::SegmentList& segments,
                                        std::span<const engine::LaneItem> items, std::string_view dragged_id) {
  std::vector<double> times;
  times.reserve(segments.size() + 1 + 2 * items.size());
  for (const engine::Segment& s : segments) times.push_back(s.output_start_ms);
  times.push_back(segments.output_length_ms());
  for (const engine::LaneItem& item : items) {
    if (item.id == dragged_id) continue;
    times.push_back(item.outputStartMs);
    times.push_back(project::audio_clip_output_end(item));
  }
  return times;
}

}  // namespace kr::app
