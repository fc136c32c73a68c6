#pragma once
// add_zoom, update_zoom, add_auto_zooms and split: the tools that place and
// change the first scene's zooms and cut its video clip in two.
//
// Zooms are stored in source milliseconds; the tools take timeline
// milliseconds and place them with the range checks of ranges.hpp, so no two
// zooms overlap and each lasts at least 0.5 s. A magnification the model
// gives is clamped into 1..4; without one a new zoom gets 1.5. Every tool
// here changes nothing before its last check has passed.

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// `start_ms`, `end_ms` (required), `level` (optional), `target` (optional
// point or null). Appends a zoom over the range: "manual" on the target
// point (x and y clamped into 0..1) when a target is given, else one that
// follows the clicks; its source times rounded down to whole ms.
// {"id": the new zoom's id}, "Zoom 1.5× 0:01.0 – 0:03.0" with the times as
// given, an edit.
ToolAnswer add_zoom_tool(ToolContext& context, const core::Json& input);

// `id` (required text), `start_ms`, `end_ms`, `level` (optional numbers),
// `target` (optional point or null), `disabled`, `instant` (booleans; other
// values are ignored). A new range keeps the zoom's visible start or end for
// the one not given and is checked against the other zooms; null as target
// makes the zoom follow the clicks again (its stored point stays). Every
// input is read and checked before anything is stored. "no zoom " + id for an
// id no zoom of the first scene has. {"ok": true}, "Changed a zoom", an edit.
ToolAnswer update_zoom_tool(ToolContext& context, const core::Json& input);

// `keep_existing` (boolean, default false), `level` (optional). Adds the
// automatic zoom suggestions of the context that are at least 0.5 s long and,
// when keeping the existing zooms, overlap none of them, each at `level`;
// without keep_existing the existing zooms go first. The list ends sorted by
// source start (stable). {"added": n}, "Added 3 automatic zooms", an edit
// (also for 0). "the recording has no clicks to zoom to" without suggestions.
ToolAnswer add_auto_zooms_tool(ToolContext& context, const core::Json& input);

// `at_ms` (required), `id` (optional text). Without an id splits the video
// clip shown at `at_ms` in two (the right piece gets a new id); a time outside
// the video or on an existing cut gives "nothing to split at 0:05.0 (outside
// the video, or on an existing cut)"; {"ok": true}, "Split at 0:05.0", an
// edit. With an id (a text) it splits the audio clip, voice-over or music
// part of that id instead (split_audio_item, items/audio_split.hpp), and
// never the video clips.
ToolAnswer split_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
