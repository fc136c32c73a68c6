#pragma once
// The timeline's horizontal axis: where every lane and row of the timeline
// panel places a time, and which time lies under the pointer.
//
// The axis is not output time. It lays the segments end to end in order,
// each as long as the recording it plays (its source length; a card: its
// output length), so a sped-up piece keeps its recorded width and its label
// shows the speed. Times past the last segment continue one to one.
//
// The panel builds one `TimelineAxis` from the segment list and one
// `TimelineScale` per frame, after zoom and scroll are settled, and hands both
// to every lane and row, so that all of them place times alike.

#include <utility>
#include <vector>

#include "engine/timeline.hpp"

namespace kr::app {

// The margin in pixels left of axis time 0, and right of the axis's end.
inline constexpr float kTimelineMarginPx = 12;

// An axis interval, in axis ms.
struct AxisSpan {
  double start_ms = 0;
  double end_ms = 0;
};

// The horizontal view of one frame.
struct TimelineScale {
  float origin_x = 0;         // the x of the timeline area's left edge
  float px_per_second = 40;   // pixels per second of axis time, above 0
  float scroll_x = 0;         // horizontal scroll in pixels
};

// The segments' places on the axis. Building it sums the axis lengths once;
// both mappings then bisect, giving bit for bit what walking the segments
// and summing their lengths in order gives.
struct TimelineAxis {
  struct Piece {
    double output_start_ms = 0;
    double output_end_ms = 0;
    double time_scale = 1;     // output ms per axis ms
    double axis_start_ms = 0;  // the sum of the axis lengths before it
  };
  std::vector<Piece> pieces;
  // The end of each piece on the axis (the next one's start), and its output
  // end: the keys of the two bisections.
  std::vector<double> axis_ends_ms;
  std::vector<double> output_ends_ms;
  double total_ms = 0;  // the sum of all axis lengths
};

// The axis of `segments`. A video segment's axis length is its source
// length (a source end below the start counts as no length), a card's its
// output length.
TimelineAxis timeline_axis(const engine::SegmentList& segments);

// The axis time of output time `t`: the axis lengths of the segments ending
// at or before `t`, plus, in the first segment ending after it, the time
// into it divided by its time scale (unscaled when `t` is at or before its
// start). At or past the last end: the total plus the time past the end.
// Without segments: `t`.
double axis_ms_from_output(const TimelineAxis& axis, double t);

// The output time at axis time `a`, the inverse of the above inside every
// segment: in the first segment whose axis end lies after `a`, its output
// start plus the axis time into it times its time scale (unscaled at or
// before its axis start). At or past the total: the last output end plus the
// axis time past the total. Without segments: `a`.
double output_ms_from_axis(const TimelineAxis& axis, double a);

// The axis length the panel lays out: the total, at least 1 ms.
double axis_content_ms(const TimelineAxis& axis);

// The width of the panel's content in pixels: the axis at the scale's zoom
// plus both margins.
float timeline_content_width(const TimelineScale& scale, const TimelineAxis& axis);

// The x of axis time `axis_ms`: origin + 12 + axis_ms / 1000 x px_per_second
// - scroll. The division is done in double precision and its quotient taken
// to single precision; the rest is single precision.
float axis_x(const TimelineScale& scale, double axis_ms);

// The axis time at `x`: (x - origin - 12 + scroll) / px_per_second x 1000,
// in single precision.
double axis_ms_at_x(const TimelineScale& scale, float x);

// The x of output time `output_ms` (first), and the x of axis time 0
// (second: origin + 12).
std::pair<float, float> timeline_time_to_x(const TimelineScale& scale, const TimelineAxis& axis,
                                           double output_ms);

// The output time under the pointer at `x`.
double timeline_time_at_x(const TimelineScale& scale, const TimelineAxis& axis, float x);

}  // namespace kr::app
