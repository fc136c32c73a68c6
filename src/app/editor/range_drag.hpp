#pragma once
// The record of a range drag on the timeline: a recording clip's edge
// trimmed in the clip row, or a zoom or mask range moved or trimmed in the
// zoom and mask lane. The panel keeps one while the primary button is held
// and commits it against its snapshot when the button comes up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/axis.hpp"
#include "engine/timeline.hpp"
#include "project/document/project.hpp"

namespace kr::app {

enum class RangeDragMode : std::uint8_t {
  ClipEdge,  // a recording clip's start or end handle
  Move,      // a zoom's or mask's body
  Trim,      // one edge of a zoom or mask
};

struct RangeDrag {
  // The project at press.
  project::Project snapshot;
  // The zoom's or mask's id; empty for a clip edge.
  std::string item_id;
  // Candidate output times for snapping, collected at press.
  std::vector<double> snap_times;
  RangeDragMode mode = RangeDragMode::Move;
  // For `ClipEdge` and `Trim`: the start edge is dragged (else the end).
  bool grab_start_edge = false;
  // For `ClipEdge`: the clip's slice in the first scene.
  std::uint64_t slice_index = 0;
  // The source range at press (ms).
  double orig_start_ms = 0;
  double orig_end_ms = 0;
  // For `ClipEdge`: the output range of the clip's segment at press.
  double clip_out_start_ms = 0;
  double clip_out_end_ms = 0;
  // How far the range may go, in source ms.
  double min_source_ms = 0;
  double max_source_ms = 0;
  // The pointer's x at press.
  float press_x = 0;
  // For `Move` and `Trim`: the item is a mask (else a zoom).
  bool is_mask = false;
  // The snapshot's segments and their axis, built once at press: every
  // frame places the press-time layout from them while the live clip moves.
  engine::SegmentList snapshot_segments;
  TimelineAxis snapshot_axis;
};

}  // namespace kr::app
