#include "agent/tools/ranges.hpp"

#include <algorithm>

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

std::vector<ItemRange> collect_layout_ranges(std::span<const project::Scene> scenes) {
  std::vector<ItemRange> ranges;
  if (scenes.empty()) return ranges;
  ranges.reserve(scenes.front().layouts.size());
  for (const project::Layout& layout : scenes.front().layouts) {
    ranges.push_back({layout.id, layout.sourceStartMs, layout.sourceEndMs});
  }
  return ranges;
}

std::optional<OutputRange> source_range_to_output(const engine::SegmentList& segments,
                                                  double start_ms, double end_ms) {
  std::optional<OutputRange> shown;
  for (const engine::Segment& segment : segments) {
    const double lo = std::max(start_ms, segment.source_start_ms);
    const double hi = std::min(end_ms, segment.source_end_ms);
    if (!(hi > lo)) continue;
    const double from = segment.output_start_ms + (lo - segment.source_start_ms) * segment.time_scale;
    const double to = segment.output_start_ms + (hi - segment.source_start_ms) * segment.time_scale;
    if (!shown) {
      shown = OutputRange{from, to};
    } else {
      shown->start_ms = std::min(shown->start_ms, from);
      shown->end_ms = std::max(shown->end_ms, to);
    }
  }
  return shown;
}

TextResult<std::vector<project::Slice>*> first_scene_slices(std::vector<project::Scene>& scenes) {
  if (scenes.empty()) return fail("the project has no scene");
  return &scenes.front().slices;
}

}  // namespace kr::agent
