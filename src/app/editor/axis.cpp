#include "app/editor/axis.hpp"

#include <algorithm>
#include <iterator>

namespace kr::app {
namespace {

double piece_axis_length(const engine::Segment& s) {
  const double length = s.held ? s.output_end_ms - s.output_start_ms : s.source_end_ms - s.source_start_ms;
  return length > 0 ? length : 0;
}

}  // namespace

TimelineAxis timeline_axis(const engine::SegmentList& segments) {
  TimelineAxis axis;
  axis.pieces.reserve(segments.size());
  axis.axis_ends_ms.reserve(segments.size());
  axis.output_ends_ms.reserve(segments.size());
  double sum = 0;
  for (const engine::Segment& s : segments) {
    axis.pieces.push_back({s.output_start_ms, s.output_end_ms, s.held ? 1.0 : s.time_scale, sum});
    sum += piece_axis_length(s);
    axis.axis_ends_ms.push_back(sum);
    axis.output_ends_ms.push_back(s.output_end_ms);
  }
  axis.total_ms = sum;
  return axis;
}

double axis_ms_from_output(const TimelineAxis& axis, double t) {
  if (axis.pieces.empty()) return t;
  const auto found = std::upper_bound(axis.output_ends_ms.begin(), axis.output_ends_ms.end(), t);
  if (found == axis.output_ends_ms.end()) return axis.total_ms + (t - axis.pieces.back().output_end_ms);
  const TimelineAxis::Piece& p = axis.pieces[static_cast<std::size_t>(found - axis.output_ends_ms.begin())];
  const double into = t - p.output_start_ms;
  return p.axis_start_ms + (t > p.output_start_ms ? into / p.time_scale : into);
}

double output_ms_from_axis(const TimelineAxis& axis, double a) {
  if (axis.pieces.empty()) return a;
  const auto found = std::upper_bound(axis.axis_ends_ms.begin(), axis.axis_ends_ms.end(), a);
  if (found == axis.axis_ends_ms.end()) return axis.pieces.back().output_end_ms + (a - axis.total_ms);
  const TimelineAxis::Piece& p = axis.pieces[static_cast<std::size_t>(found - axis.axis_ends_ms.begin())];
  const double into = a - p.axis_start_ms;
  return p.output_start_ms + (a > p.axis_start_ms ? into * p.time_scale : into);
}

double axis_content_ms(const TimelineAxis& axis) { return std::max(axis.total_ms, 1.0); }

float timeline_content_width(const TimelineScale& scale, const TimelineAxis& axis) {
  return static_cast<float>(axis_content_ms(axis) / 1000) * scale.px_per_second + 2 * kTimelineMarginPx;
}

float axis_x(const TimelineScale& scale, double axis_ms) {
  const float seconds = static_cast<float>(axis_ms / 1000);
  return scale.origin_x + kTimelineMarginPx + seconds * scale.px_per_second - scale.scroll_x;
}

double axis_ms_at_x(const TimelineScale& scale, float x) {
  return (x - scale.origin_x - kTimelineMarginPx + scale.scroll_x) / scale.px_per_second * 1000.0f;
}

std::pair<float, float> timeline_time_to_x(const TimelineScale& scale, const TimelineAxis& axis,
                                           double output_ms) {
  return {axis_x(scale, axis_ms_from_output(axis, output_ms)), scale.origin_x + kTimelineMarginPx};
}

double timeline_time_at_x(const TimelineScale& scale, const TimelineAxis& axis, float x) {
  return output_ms_from_axis(axis, axis_ms_at_x(scale, x));
}

}  // namespace kr::app
