#include "agent/tools/sections.hpp"

#include "agent/tools/tool_context.hpp"

namespace kr::agent {
namespace {

// The section's visible range as the first two items of its list, or none.
std::optional<core::Json> shown_range(double start_ms, double end_ms,
                                      const engine::SegmentList& segments,
                                      const TimeWindow& window) {
  const auto shown = source_range_to_output(segments, start_ms, end_ms);
  if (!shown || !(shown->end_ms > window.start_ms) || !(shown->start_ms < window.end_ms)) {
    return std::nullopt;
  }
  return core::Json::array({whole_ms_value(shown->start_ms), whole_ms_value(shown->end_ms)});
}

}  // namespace

std::optional<core::Json> typing_section_json(const TypingSection& section,
                                              const engine::SegmentList& segments,
                                              const TimeWindow& window) {
  auto list = shown_range(section.start_ms, section.end_ms, segments, window);
  if (list) list->push_back(section.keys);
  return list;
}

std::optional<core::Json> idle_section_json(const IdleSection& section,
                                            const engine::SegmentList& segments,
                                            const TimeWindow& window) {
  return shown_range(section.start_ms, section.end_ms, segments, window);
}

std::optional<core::Json> motion_section_json(const MotionSection& section,
                                              const engine::SegmentList& segments,
                                              const TimeWindow& window) {
  auto list = shown_range(section.start_ms, section.end_ms, segments, window);
  if (list) list->push_back(std::string(motion_level_name(section.level)));
  return list;
}

std::vector<project::Zoom> select_auto_zooms(std::span<const project::Zoom> candidates,
                                             std::span<const ItemRange> keep_clear, double level) {
  std::vector<project::Zoom> chosen;
  for (const project::Zoom& candidate : candidates) {
    // check_new_range_overlap's two refusals, without building the message
    // it would give.
    const double start = candidate.sourceStartMs;
    const double end = candidate.sourceEndMs;
    if (!(end - start >= kShortestItemRangeMs) || find_overlapping_range(keep_clear, start, end)) {
      continue;
    }
    project::Zoom& copy = chosen.emplace_back(candidate);
    copy.zoom = level;
  }
  return chosen;
}

}  // namespace kr::agent
