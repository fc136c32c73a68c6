#include "agent/tools/cut.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "agent/tools/clock_text.hpp"
#include "agent/tools/dispatch.hpp"
#include "agent/tools/ranges.hpp"
#include "core/float_order.hpp"
#include "core/id.hpp"
#include "engine/timeline.hpp"

namespace kr::agent {
namespace {

// Source ranges to take out of one slice, in the order they were found.
using Removals = std::vector<SourceRange>;

double source_time_in(const engine::Segment& segment, double output_ms) {
  if (segment.held) return segment.source_start_ms;
  return segment.source_start_ms + (output_ms - segment.output_start_ms) / segment.time_scale;
}

// The source ranges under `ranges`, per slice, against the unchanged
// timeline `segments`.
std::vector<Removals> removals_per_slice(const engine::SegmentList& segments,
                                         std::size_t slice_count,
                                         std::span<const RangePair> ranges) {
  const double duration = segments.output_length_ms();
  std::vector<Removals> removals(slice_count);
  for (const RangePair& range : ranges) {
    const double start = std::fmin(std::fmax(range.start_ms, 0.0), duration);
    const double end = std::fmin(std::fmax(range.end_ms, 0.0), duration);
    if (!(end > start)) continue;
    for (const engine::Segment& segment : segments) {
      const double lo = std::max(start, segment.output_start_ms);
      const double hi = std::min(end, segment.output_end_ms);
      if (!(hi > lo)) continue;
      removals[segment.slice_index].push_back(
          {source_time_in(segment, lo), source_time_in(segment, hi)});
    }
  }
  return removals;
}

// What is left of `slice` without `removals`, appended to `out`.
void append_remaining_pieces(const project::Slice& slice, Removals removals,
                             std::vector<project::Slice>& out) {
  std::stable_sort(removals.begin(), removals.end(), [](const SourceRange& a, const SourceRange& b) {
    return core::float_total_less(a.start_ms, b.start_ms);
  });
  std::vector<SourceRange> pieces;
  const double last = slice.sourceEndMs;
  double at = slice.sourceStartMs;
  for (const SourceRange& removal : removals) {
    if (at < removal.start_ms) pieces.push_back({at, std::min(removal.start_ms, last)});
    at = std::max(at, removal.end_ms);
    if (last <= at) break;
  }
  if (last > at) pieces.push_back({at, last});

  bool first = true;
  for (const SourceRange& piece : pieces) {
    if (!(piece.end_ms - piece.start_ms >= kShortestCutPieceMs)) continue;
    project::Slice kept = slice;
    kept.sourceStartMs = piece.start_ms;
    kept.sourceEndMs = piece.end_ms;
    if (!first) kept.id = core::new_id();
    first = false;
    out.push_back(std::move(kept));
  }
}

std::string seconds_with_one_decimal(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", std::max(ms / 1000, 0.0));
  return text;
}

}  // namespace

ToolAnswer cut(std::vector<project::Scene>& scenes, std::span<const RangePair> ranges) {
  if (scenes.empty()) return fail("the project has no scene");
  project::Scene& scene = scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const double duration = segments.output_length_ms();

  std::vector<Removals> removals = removals_per_slice(segments, scene.slices.size(), ranges);
  if (std::all_of(removals.begin(), removals.end(), [](const Removals& r) { return r.empty(); })) {
    return fail("nothing to cut: the ranges are outside the video (0:00.0 \u2013 " +
                format_clock_ms(duration) + ")");
  }

  std::vector<project::Slice> slices;
  slices.reserve(scene.slices.size() + ranges.size());
  for (std::size_t i = 0; i < scene.slices.size(); ++i) {
    if (removals[i].empty()) {
      slices.push_back(scene.slices[i]);
    } else {
      append_remaining_pieces(scene.slices[i], std::move(removals[i]), slices);
    }
  }
  if (slices.empty()) return fail("that would remove the whole video");
  scene.slices = std::move(slices);

  const double new_duration = engine::timeline_segments(scene.slices).output_length_ms();
  const double removed = duration - new_duration;
  std::string summary =
      ranges.size() == 1
          ? "Cut " + format_clock_ms(ranges[0].start_ms) + " \u2013 " +
                format_clock_ms(ranges[0].end_ms)
          : "Cut " + std::to_string(ranges.size()) + " parts (" + seconds_with_one_decimal(removed) +
                " s)";
  return tool_edit(core::Json{{"removedMs", whole_ms_value(removed)},
                              {"durationMs", whole_ms_value(new_duration)}},
                   std::move(summary));
}

ToolAnswer cut_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const std::vector<RangePair> ranges, read_cut_ranges(input));
  return cut(context.project.scenes, ranges);
}

}  // namespace kr::agent
