#pragma once
// The commands of the timeline's zoom and mask lane: adding a zoom at a
// moment of the recording, adding a blur mask at the playhead, listing the
// ranges of one kind and setting up the drag of one range.
//
// Zooms and masks live in the first scene in source time (ms of the
// recording). The commands run on the GUI thread and report their outcome in
// the editor's notice line; a refused command changes nothing and records no
// undo step.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/document/scene.hpp"
#include "app/editor/range_drag.hpp"

namespace kr::app {

struct EditorState;

// The notices of the two commands.
inline constexpr std::string_view kZoomThereNotice = "There is already a zoom here";
inline constexpr std::string_view kNoRoomForZoomNotice = "Not enough room for a zoom here";
inline constexpr std::string_view kAddedZoomNotice = "Added zoom";
inline constexpr std::string_view kMaskThereNotice = "There is already a mask here";
inline constexpr std::string_view kNoRoomForMaskNotice = "Not enough room for a mask here";
inline constexpr std::string_view kAddedMaskNotice = "Added blur mask: drag it on the preview";

// Adds a zoom starting at source time `t_ms` of the first scene, or refuses:
//  - a zoom holding t (start <= t < end): "There is already a zoom here";
//  - the end is the least of the next zoom's start (the least start >= t),
//    t + 3000 and the recording's duration (t + 3000 when that is no
//    number); less than 100 ms from t to it: "Not enough room for a zoom
//    here".
// Otherwise one undo step, a "follow-click-groups" zoom of level 2 from
// floor(t) to floor(end) appended to the zooms, the after-edit refresh and
// "Added zoom". The new zoom is not selected.
void add_zoom_at(EditorState& editor, double t_ms);

// Adds a blur mask at the playhead, or refuses. Without segments it does
// nothing at all. With t the source time under the playhead:
//  - a mask holding t: "There is already a mask here";
//  - end = min(t + 3000, the recording's duration, the next mask's start);
//    less than 500 ms from t: "Not enough room for a mask here".
// Otherwise it stops playback, records one undo step, appends a
// "sensitive-data" mask from t (unrounded) to end whose one box is 30 % by
// 20 % of the picture shown at the playhead, centred (whole pixels), runs
// the after-edit refresh, selects the mask and shows "Added blur mask: drag
// it on the preview".
void add_blur_mask(EditorState& editor);

// One zoom's or mask's range, as the lane lists them.
struct ZoomMaskRange {
  std::string id;
  double source_start_ms = 0;
  double source_end_ms = 0;
};

// The masks (`is_mask`) or zooms of `scene`, in stored order, unfiltered.
std::vector<ZoomMaskRange> zoom_mask_ranges(const project::Scene& scene, bool is_mask);

// What the lane knows of a press on a range: moved or trimmed, which edge,
// and the slice index it carries along (ranges do not read it).
struct ZoomMaskGesture {
  RangeDragMode mode = RangeDragMode::Move;
  bool grab_start_edge = false;
  std::uint64_t slice_index = 0;
};

// The drag record for the zoom (or mask) `item_id` of the first scene, none
// when no item of that kind has the id (the first with it is taken).
//  - Bounds of its range [s, e]: from 0 and max(duration, e) (the duration
//    when e is no number), tightened by every other item of the same kind
//    that ends at or before s + 1 (lower) or starts at or after e - 1
//    (upper); items overlapping it count for neither.
//  - Snap times: `snap_times` (the panel's output times) followed by the
//    start and end of every other item of the kind, mapped to output time
//    through the editor's segments; edges in no kept piece add nothing.
//  - The snapshot is a copy of the project now, with its segments and axis;
//    the clip fields stay 0.
std::optional<RangeDrag> begin_zoom_mask_drag(const EditorState& editor, bool is_mask, std::string_view item_id,
                                              ZoomMaskGesture gesture, float press_x,
                                              const std::vector<double>& snap_times, double recording_duration_ms);

}  // namespace kr::app
