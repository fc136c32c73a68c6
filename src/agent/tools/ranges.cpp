#include "agent/tools/ranges.hpp"

#include <algorithm>
#include <limits>

#include "agent/tools/clock_text.hpp"

namespace kr::agent {

TextResult<SourceRange> check_timeline_range(const engine::SegmentList& segments,
                                             double start_ms, double end_ms) {
  const double duration = segments.output_length_ms();
  // fmin/fmax rather than std::clamp: a NaN bound stays out of the range.
  const double s = std::fmin(std::fmax(start_ms, 0.0), duration);
  const double e = std::fmin(std::fmax(end_ms, 0.0), duration);
  if (!(e - s >= 1)) {
    return fail("the range " + format_clock_ms(s) + "\u2013" + format_clock_ms(e) +
                " is empty or outside the video (" + format_clock_ms(duration) + " long)");
  }
  const auto source_start = engine::timeline_source_time(segments, s);
  if (!source_start) return fail("start is outside the video");
  const auto source_end = engine::timeline_source_time(segments, std::max(e - 0.5, s));
  if (!source_end) return fail("end is outside the video");
  return SourceRange{*source_start, std::max(*source_end + 0.5, *source_start + 1)};
}

const ItemRange* find_overlapping_range(std::span<const ItemRange> existing, double start_ms,
                                        double end_ms, std::optional<std::string_view> moving_id) {
  for (const ItemRange& item : existing) {
    if (moving_id && item.id == *moving_id) continue;
    if (item.end_ms > start_ms && end_ms > item.start_ms) return &item;
  }
  return nullptr;
}

TextResult<void> check_new_range_overlap(std::span<const project::Scene> scenes,
                                         std::span<const ItemRange> existing,
                                         std::string_view kind, double start_ms, double end_ms,
                                         std::optional<std::string_view> moving_id) {
  const std::string kind_text(kind);
  if (!(end_ms - start_ms >= kShortestItemRangeMs)) {
    return fail("a " + kind_text + " must be at least 0.5 s long");
  }
  const ItemRange* in_the_way = find_overlapping_range(existing, start_ms, end_ms, moving_id);
  if (!in_the_way) return {};
  std::string times;
  if (!scenes.empty()) {
    const engine::SegmentList segments = engine::timeline_segments(scenes.front().slices);
    if (auto shown = source_range_to_output(segments, in_the_way->start_ms, in_the_way->end_ms)) {
      times = " (" + format_clock_ms(shown->start_ms) + " \u2013 " + format_clock_ms(shown->end_ms) +
              ")";
    }
  }
  return fail("this overlaps " + kind_text + " " + in_the_way->id + times + "; " + kind_text +
              "s cannot overlap, so change or remove that one first");
}

namespace {

// The ranges of one of the first scene's item lists (`Scene::*list`).
template <class Item>
std::vector<ItemRange> collect_item_ranges(std::span<const project::Scene> scenes,
                                           std::vector<Item> project::Scene::*list) {
  std::vector<ItemRange> ranges;
  if (scenes.empty()) return ranges;
  const std::vector<Item>& items = scenes.front().*list;
  ranges.reserve(items.size());
  for (const Item& item : items) ranges.push_back({item.id, item.sourceStartMs, item.sourceEndMs});
  return ranges;
}

}  // namespace

std::vector<ItemRange> collect_zoom_ranges(std::span<const project::Scene> scenes) {
  return collect_item_ranges(scenes, &project::Scene::zooms);
}

std::vector<ItemRange> collect_mask_ranges(std::span<const project::Scene> scenes) {
  return collect_item_ranges(scenes, &project::Scene::masks);
}

std::vector<ItemRange> collect_layout_ranges(std::span<const project::Scene> scenes) {
  return collect_item_ranges(scenes, &project::Scene::layouts);
}

namespace {

// Widens `shown` by where the source range `start_ms`..`end_ms` plays inside
// one stretch of the recording (source_start_ms..source_end_ms, shown from
// output_start_ms at `time_scale`), when the two overlap.
void widen_by_overlap(std::optional<OutputRange>& shown, double start_ms, double end_ms,
                      double source_start_ms, double source_end_ms, double output_start_ms,
                      double time_scale) {
  const double lo = std::max(start_ms, source_start_ms);
  const double hi = std::min(end_ms, source_end_ms);
  if (!(hi > lo)) return;
  const double from = output_start_ms + (lo - source_start_ms) * time_scale;
  const double to = output_start_ms + (hi - source_start_ms) * time_scale;
  if (!shown) {
    shown = OutputRange{from, to};
  } else {
    shown->start_ms = std::min(shown->start_ms, from);
    shown->end_ms = std::max(shown->end_ms, to);
  }
}

}  // namespace

std::optional<OutputRange> source_range_to_output(const engine::SegmentList& segments,
                                                  double start_ms, double end_ms) {
  std::optional<OutputRange> shown;
  for (const engine::Segment& segment : segments) {
    widen_by_overlap(shown, start_ms, end_ms, segment.source_start_ms, segment.source_end_ms,
                     segment.output_start_ms, segment.time_scale);
  }
  return shown;
}

SourceRangeIndex::SourceRangeIndex(const engine::SegmentList& segments) {
  for (const engine::Segment& segment : segments) {
    // A card, or a piece without length, shows no range of the recording.
    if (!(segment.source_end_ms > segment.source_start_ms)) continue;
    entries_.push_back({segment.source_start_ms, segment.source_end_ms, segment.output_start_ms,
                        segment.time_scale, 0});
  }
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.source_start_ms < b.source_start_ms;
  });
  double reach = -std::numeric_limits<double>::infinity();
  for (Entry& entry : entries_) {
    reach = std::max(reach, entry.source_end_ms);
    entry.reach_ms = reach;
  }
}

std::optional<OutputRange> SourceRangeIndex::find(double start_ms, double end_ms) const {
  // Only entries starting before the range's end can overlap it; walking back
  // from the last of them, none is left once no earlier entry reaches past
  // the range's start.
  auto after = std::lower_bound(entries_.begin(), entries_.end(), end_ms,
                                [](const Entry& entry, double end) {
                                  return entry.source_start_ms < end;
                                });
  std::optional<OutputRange> shown;
  while (after != entries_.begin()) {
    const Entry& entry = *--after;
    if (entry.reach_ms <= start_ms) break;
    widen_by_overlap(shown, start_ms, end_ms, entry.source_start_ms, entry.source_end_ms,
                     entry.output_start_ms, entry.time_scale);
  }
  return shown;
}

TextResult<std::vector<project::Slice>*> first_scene_slices(std::vector<project::Scene>& scenes) {
  if (scenes.empty()) return fail("the project has no scene");
  return &scenes.front().slices;
}

}  // namespace kr::agent
