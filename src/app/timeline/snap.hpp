#pragma once
// Snapping on the timeline: while an edge or an item is dragged, its time is
// pulled onto a nearby item edge or the playhead when the two lie within a
// few pixels of each other on screen. Distances are measured in pixels, not
// milliseconds, so snapping feels the same at every zoom.
//
// The panel clears the snap guide at the start of every frame; a gesture that
// snaps lights it at the snapped x, and one that ends clears it.

#include <span>
#include <string_view>
#include <vector>

#include "app/editor/axis.hpp"
#include "app/editor/drags.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"

namespace kr::app {

// How near, in pixels, a time must come to snap.
inline constexpr float kSnapDistancePx = 6.0f;

// The decision: when `snapped` is false, `time_ms` means nothing and the
// caller keeps its own time.
struct SnapResult {
  bool snapped = false;
  double time_ms = 0;
};

// The guide a drag that snapped shows: `SnapGuide` (app/editor/drags.hpp).

// Snaps `dragged_ms` (output time): the first candidate within 6 px of it in
// list order, replaced by a later one only when strictly nearer; the
// playhead wins over that candidate only when it is strictly nearer still
// (and within 6 px). Without a candidate in reach, the playhead when it is
// within 6 px, else nothing. Times are placed by `timeline_time_to_x`;
// distances are compared in single precision.
SnapResult snap_time_to_edges(std::span<const double> candidates, double playhead_ms, double dragged_ms,
                              const TimelineScale& scale, const TimelineAxis& axis);

// What a drag snaps to in one frame. Refers to its sources, which must outlive it.
struct SnapTargets {
  std::span<const double> candidates;
  double playhead_ms = 0;
  const TimelineScale& scale;
  const TimelineAxis& axis;
  // Shift held: nothing snaps and the guide stays dark.
  bool shift_held = false;
};

// A single moving edge (a trim, a clip edge): the snapped time, or
// `edge_ms` unchanged. A snap lights `guide` at the snapped x; with Shift
// held the guide is cleared.
double snap_edge(const SnapTargets& targets, double edge_ms, SnapGuide& guide);

// A moved zoom or mask range from `start_ms`, `length_ms` long: both edges
// snap on their own, the one whose snap lies nearer to it in pixels wins
// (the start on a tie), and the range moves so that the winner sits on its
// snap. Returns the new start (`start_ms` when neither edge snaps) and
// lights `guide` at the winning snap.
double snap_moved_range(const SnapTargets& targets, double start_ms, double length_ms, SnapGuide& guide);

// A moved audio clip, voice-over take or music clip: the start edge is tried
// first, the end edge only when the start does not snap (a snapped end puts
// the start at snap - length). Returns the new start and lights `guide` at
// the snapped edge.
double snap_moved_clip(const SnapTargets& targets, double start_ms, double length_ms, SnapGuide& guide);

// The candidates of the audio, voice-over and music drags, rebuilt every
// frame: every segment's output start in order, the timeline's end (0
// without segments), then the start and end of every lane item but the one
// whose id is `dragged_id`.
std::vector<double> timeline_snap_times(const engine::SegmentList& segments,
                                        std::span<const engine::LaneItem> items, std::string_view dragged_id);

}  // namespace kr::app
