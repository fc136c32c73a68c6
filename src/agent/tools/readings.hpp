#pragma once
// get_transcript, get_activity, get_motion and view_frames: the tools that
// let the model find moments in the video from what was said, what the user
// did, how the picture changes and what it shows.
//
// The recording's readings are held in source time; these tools report them
// on the first scene's timeline: what lies in a cut is left out, the rest is
// placed where it plays. Times in results are whole milliseconds written as
// floating-point numbers (whole_ms_value). None of them changes the project.

#include <optional>
#include <span>
#include <vector>

#include "agent/tools/sections.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// The words of the transcript that show on the timeline and reach into
// `window`, and the pauses of 700 ms or more between them:
// {"words": [[start, end, text], ...], "pauses": [[start, end], ...]},
// "Read the transcript (12 words)". A word starts where its start shows and
// ends 0.5 ms after where the time 0.5 ms before its end shows (so a word
// ending exactly on a cut stays on the near side); a word of which either
// does not show is left out. No transcript: {"words": [], "note": ...}, "No
// transcript yet". A reading.
ToolOutput read_transcript_tool(const ToolContext& context, const TimeWindow& window);

// get_transcript: the window (read_time_window), then read_transcript_tool.
ToolAnswer get_transcript_tool(ToolContext& context, const core::Json& input);

// get_activity: the context's typing, clicks and idle stretches on the
// timeline within the window (read_time_window): {"typing": [[start, end,
// keys]], "clicks": [time], "idle": [[start, end]]}, "Read the activity (2
// typing, 1 idle)". A section that spans a cut runs from its first visible
// moment to its last; a click counts when it shows strictly inside the
// window; at most 300 clicks, the first ones. Without a log, or an empty one:
// {"note": ...}, "No input log". A reading.
ToolAnswer get_activity_tool(ToolContext& context, const core::Json& input);

// get_motion: needs the editor. The host's motion sections of the recording
// on the timeline within the window (read_time_window): {"sections": [[start,
// end, "still" | "small" | "large"]]}, "Measured motion (4 sections)". A
// reading; the host's error unchanged.
ToolAnswer get_motion_tool(ToolContext& context, const core::Json& input);

// The times view_frames looks at: the first eight numbers of the list, in
// order, repeats kept; other elements are passed over.
std::vector<double> collect_frame_times(std::span<const core::Json> items);

// view_frames: `at_ms`, a list with at least one number ("`at_ms` needs at
// least one time"). Each time is clamped into 0..duration - 1 and mapped to
// the recording ("0:05.0 is outside the video" without any clip); then, with
// the editor, one still per time from the host. {"frames": the requested
// times as clock texts, "note": ...} with the stills as the output's images,
// "Looked at 2 frames". A reading; the host's error unchanged.
ToolAnswer view_frames_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
