#include "app/testing/axis_walk.hpp"

namespace kr::app::testing {
namespace {

double walked_length(const engine::Segment& s) {
  const double length = s.held ? s.output_end_ms - s.output_start_ms : s.source_end_ms - s.source_start_ms;
  return length > 0 ? length : 0;
}

}  // namespace

double walked_axis_ms_from_output(const engine::SegmentList& segments, double t) {
  if (segments.empty()) return t;
  double sum = 0;
  for (const engine::Segment& s : segments) {
    if (s.output_end_ms > t) {
      const double into = t - s.output_start_ms;
      return sum + (t > s.output_start_ms ? into / s.time_scale : into);
    }
    sum += walked_length(s);
  }
  return sum + (t - segments.segments().back().output_end_ms);
}

double walked_output_ms_from_axis(const engine::SegmentList& segments, double a) {
  if (segments.empty()) return a;
  double sum = 0;
  for (const engine::Segment& s : segments) {
    const double end = sum + walked_length(s);
    if (end > a) {
      const double into = a - sum;
      return s.output_start_ms + (a > sum ? into * s.time_scale : into);
    }
    sum = end;
  }
  return segments.segments().back().output_end_ms + (a - sum);
}

}  // namespace kr::app::testing
