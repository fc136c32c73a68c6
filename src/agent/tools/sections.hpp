#pragma once
// Sections of the recording as the tools report them, and the choice of
// automatic zooms.
//
// The activity and motion tools hold stretches of the recording in source
// time and report them as ranges of the edited timeline, limited to the
// window the model asked for. None of these routines keeps state or fails.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "agent/motion_section.hpp"
#include "agent/tools/ranges.hpp"
#include "core/json/json.hpp"
#include "engine/timeline.hpp"
#include "project/document/zoom.hpp"

namespace kr::agent {

// A stretch of typing (source ms) and the keystrokes in it.
struct TypingSection {
  double start_ms = 0;
  double end_ms = 0;
  std::uint64_t keys = 0;
};

// A stretch without typing, clicks or mouse movement (source ms).
struct IdleSection {
  double start_ms = 0;
  double end_ms = 0;
};

// What the recording's input log tells of the user's activity, in source ms.
struct ActivitySections {
  std::vector<TypingSection> typing;
  std::vector<double> clicks;  // ascending
  std::vector<IdleSection> idle;
};

// The window of timeline time a tool reports on: its `start_ms` input or 0,
// its `end_ms` input or no bound.
struct TimeWindow {
  double start_ms = 0;
  double end_ms = std::numeric_limits<double>::infinity();
};

// One section as a JSON list for a tool result, or none when no part of it
// shows on the timeline (source_range_to_output) or it lies outside the
// window: kept only when its output end > window start and its output start
// < window end. The list starts with the output start and end, rounded to
// whole ms as floating-point numbers; the typing list adds the key count (an
// integer), the motion list the level's name.
std::optional<core::Json> typing_section_json(const TypingSection& section,
                                              const engine::SegmentList& segments,
                                              const TimeWindow& window);
std::optional<core::Json> idle_section_json(const IdleSection& section,
                                            const engine::SegmentList& segments,
                                            const TimeWindow& window);
std::optional<core::Json> motion_section_json(const MotionSection& section,
                                              const engine::SegmentList& segments,
                                              const TimeWindow& window);

// The automatic zooms that may be added: in candidate order, a copy of each
// candidate (id, type and all) that check_new_range_overlap would let in as a
// "zoom" beside `keep_clear` (at least 500 ms long, overlapping none of them),
// with its `zoom` set to `level`. The others are dropped without a message;
// candidates are not compared with one another.
std::vector<project::Zoom> select_auto_zooms(std::span<const project::Zoom> candidates,
                                             std::span<const ItemRange> keep_clear, double level);

}  // namespace kr::agent
