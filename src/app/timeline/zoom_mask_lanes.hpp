#pragma once
// What the zoom lane and the mask lane show of each item: where its boxes
// lie on the timeline's axis, its label texts and whether it is dimmed.
// Items hold source times, so an item spanning a cut shows as one box per
// kept piece, and one lying wholly in cut-away footage shows nothing.

#include <string>
#include <vector>

#include "app/editor/axis.hpp"
#include "app/editor/zoom_mask_item.hpp"
#include "engine/timeline.hpp"
#include "project/document/scene.hpp"

namespace kr::app {

// The masks (`is_mask`) or zooms of `scene` in stored order. Labels come from
// the first item with each id; an id is disabled when any of its items is.
std::vector<ZoomMaskLaneItem> zoom_mask_lane_items(const project::Scene& scene, bool is_mask);

// The pieces of the source range [start, end) the timeline shows, on the
// axis, in segment order: one per segment whose source range overlaps it
// (min(end, source end) > max(start, source start); cards never do), each
// overlap taken to output time and then to axis time.
std::vector<AxisSpan> source_range_axis_spans(const engine::SegmentList& segments, const TimelineAxis& axis,
                                              double start_ms, double end_ms);

// Which zoom label fits a label area `area_width` wide, given the laid-out
// widths of the full text and of the level text: a text with the icon takes
// its width + 16.
enum class ZoomLabelFit { FullWithIcon, LevelWithIcon, LevelAlone, None };
ZoomLabelFit zoom_label_fit(float full_width, float level_width, float area_width);

// The panel's snap times for a zoom or mask drag: every segment's output
// start, then the timeline's end (at least 1 ms).
std::vector<double> zoom_mask_snap_times(const engine::SegmentList& segments);

}  // namespace kr::app
