#pragma once
// The axis mappings as a plain walk over the segments, summing axis lengths
// in order: what the bisecting `TimelineAxis` must equal bit for bit. For the
// axis's tests and benchmark only.

#include "engine/timeline.hpp"

namespace kr::app::testing {

double walked_axis_ms_from_output(const engine::SegmentList& segments, double t);
double walked_output_ms_from_axis(const engine::SegmentList& segments, double a);

}  // namespace kr::app::testing
