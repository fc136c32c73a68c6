#pragma once
// cut: removing stretches of the edited video, with the recorded sound under
// them.

#include <span>
#include <vector>

#include "agent/tools/inputs.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "project/document/scene.hpp"

namespace kr::agent {

// The shortest piece of a slice a cut leaves standing: one frame at 60 fps.
inline constexpr double kShortestCutPieceMs = 1000.0 / 60;

// Removes the timeline ranges `ranges` (output ms, in any order, each clamped
// onto the video) from the first scene. Every range is read against the
// timeline as it was before the call, so overlapping, touching and repeated
// ranges remove their union once. A slice loses the removed parts of its
// source range: it is shortened, split (the first piece keeps its id, each
// later one gets a new id; all keep its other fields), or dropped; a piece
// under 1000/60 ms is dropped, and a title card under a range goes whole.
// Only the slices change: zooms, masks and the other items keep their stored
// times. Refusals, which change nothing:
//   "the project has no scene"
//   "nothing to cut: the ranges are outside the video (0:00.0 – 1:00.0)"
//   "that would remove the whole video"
// {"removedMs", "durationMs"} in whole ms; the summary "Cut 0:01.0 – 0:02.0"
// with the one range's times as given, or "Cut 3 parts (4.5 s)" with the
// number of ranges given and the time removed; an edit.
ToolAnswer cut(std::vector<project::Scene>& scenes, std::span<const RangePair> ranges);

// cut: `ranges` (read_cut_ranges), then cut on the project's scenes.
ToolAnswer cut_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
