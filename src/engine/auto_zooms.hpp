#pragma once
// Zoom ranges made from the recording's clicks and, optionally, its typing:
// the view closes in shortly before the user acts and stays while activity
// continues. Callers put the result in place of the scene's zoom ranges.
//
// Times are source times in milliseconds (the recording's clock).

#include <span>
#include <utility>
#include <vector>

#include "engine/input_timeline.hpp"
#include "project/document/zoom.hpp"

namespace kr::engine {

// A stretch of time: (start, end) in milliseconds.
using TimeRange = std::pair<double, double>;

// New "follow-click-groups" zooms of `level`, in time order, for a recording
// `length_ms` long. Each press (left or right; releases never count) and,
// with `typing`, each key-down at time u before the recording's last second
// asks for max(floor(u) - 300, 1) ... min(floor(u) + 2500, length - 800),
// when that range is not empty; ranges less than 2500 ms apart are merged.
std::vector<project::Zoom> auto_zooms(const InputTimeline& timeline, double length_ms,
                                      double level, bool typing);

// Merges `ranges` (sorted by start) walking them in order: a range that
// starts at most `gap` after the end of the last merged one extends it to the
// larger of the two ends; any other range starts a new merged range.
std::vector<TimeRange> merge_close_ranges(std::span<const TimeRange> ranges, double gap);

}  // namespace kr::engine
