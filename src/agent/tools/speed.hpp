#pragma once
// set_speed: playing a range of the edited video at another speed.

#include <vector>

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "project/document/scene.hpp"

namespace kr::agent {

// Plays the timeline range `start_ms`..`end_ms` (output ms, finite) of the
// first scene at `speed`, clamped into 0.25..16 (2 is twice as fast). The
// range is clamped onto the video; less than 1 ms left fails with "the range
// is empty or outside the video (1:05.4 long)" naming the video's length (a
// project without a scene is 0:00.0 long). The slices are split at the
// range's ends (not within 1 ms of a slice's own ends, never in a title card)
// and every slice lying within the range, 1 ms of slack at each side, gets
// the speed; the rest of the project keeps its stored times. The new slice
// list replaces the old one in one step once nothing can fail.
// {"durationMs": the new length in whole ms}, "Speed 2× for 0:02.0 –
// 0:04.0", an edit.
ToolAnswer set_range_speed(std::vector<project::Scene>& scenes, double start_ms, double end_ms,
                           double speed);

// set_speed: the required numbers `start_ms`, `end_ms` and `speed`
// (read_speed_input), then set_range_speed on the project's scenes.
ToolAnswer set_speed_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
