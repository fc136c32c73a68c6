#include "engine/auto_zooms.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

namespace kr::engine {

namespace {

constexpr double kLeadInMs = 300;       // the zoom starts before the action
constexpr double kHoldMs = 2500;        // and stays after it
constexpr double kLastSecondMs = 1000;  // actions this close to the end give nothing
constexpr double kEndMarginMs = 800;    // zooms end this far before the recording
constexpr double kMergeGapMs = 2500;

}  // namespace

std::vector<project::Zoom> auto_zooms(const InputTimeline& timeline, double length_ms,
                                      double level, bool typing) {
  std::vector<double> events;
  for (const ClickPoint& click : timeline.clicks) {
    if (click.down) events.push_back(click.time_ms);
  }
  if (typing) {
    events.insert(events.end(), timeline.key_down_times.begin(), timeline.key_down_times.end());
  }

  std::vector<TimeRange> ranges;
  for (double u : events) {
    if (!(u < length_ms - kLastSecondMs)) continue;
    const double start = std::max(std::floor(u) - kLeadInMs, 1.0);
    const double end = std::min(std::floor(u) + kHoldMs, length_ms - kEndMarginMs);
    if (end > start) ranges.emplace_back(start, end);
  }
  std::stable_sort(ranges.begin(), ranges.end(), [](const TimeRange& a, const TimeRange& b) {
    return std::strong_order(a.first, b.first) < 0;
  });

  std::vector<project::Zoom> zooms;
  for (const TimeRange& range : merge_close_ranges(ranges, kMergeGapMs)) {
    zooms.push_back(project::new_click_zoom(std::floor(range.first), std::floor(range.second), level));
  }
  return zooms;
}

std::vector<TimeRange> merge_close_ranges(std::span<const TimeRange> ranges, double gap) {
  std::vector<TimeRange> merged;
  for (const TimeRange& range : ranges) {
    if (!merged.empty() && range.first - merged.back().second <= gap) {
      merged.back().second = std::max(merged.back().second, range.second);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

}  // namespace kr::engine
