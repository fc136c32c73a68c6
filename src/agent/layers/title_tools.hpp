#pragma once
// The title and overlay tools: add_title, add_overlay, update_clip and
// remove_clip, and the time and lane rules they share.
//
// Titles (clips with a `text` block) sit on text lanes, overlays (clips
// showing a media item) on video lanes of role "overlay", both in the first
// scene's `krTracks`. Times in inputs, results and summaries are timeline
// (output) milliseconds. Each tool reads the tracks into its own copy,
// changes that copy and writes the tracks (and, for an overlay, the media
// list) back only after its last check, so an error leaves the document as
// it was. The one thing that outlasts an error is the file add_overlay has
// the editor bring into the project before its later checks.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "agent/text_result.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "engine/timeline.hpp"
#include "project/timeline/clip.hpp"

namespace kr::agent {

// The start and the usable length of a title or overlay.
struct LayerClipRange {
  double start_ms = 0;
  double duration_ms = 0;
};

// Checks a clip's start and length against the video of length L: a start
// below 0 or at or past L is "start 1:05.0 is outside the video (1:00.0
// long)"; the length is cut at the video's end, and what is left must be at
// least 200 ms ("a title or overlay must be at least 0.2 s long (and inside
// the video)").
TextResult<LayerClipRange> check_layer_clip_range(const engine::SegmentList& segments,
                                                  double start_ms, double duration_ms);

// Pins the clip to the recording time shown at its `outputStartMs` (a
// negative start counts as 0), or unpins it: no `link` when `pinned` is
// false, the timeline is empty, or the start falls on a title card, whose
// recording time stands still.
void anchor_layer_clip(const engine::SegmentList& segments, project::Clip& clip, bool pinned);

// The index of the first clip with `id` among `clips`.
std::optional<std::size_t> position_layer_clip(const std::vector<project::Clip>& clips,
                                               std::string_view id);

// Whether a clip of `clips` with another id overlaps start..end (touching
// ends do not overlap).
bool find_overlapping_layer_clip(const std::vector<project::Clip>& clips, std::string_view id,
                                 double start_ms, double end_ms);

// Takes the clip at `index` (one position_layer_clip found) off the list.
project::Clip remove_layer_clip_at(std::vector<project::Clip>& clips, std::size_t index);

// The tools. Each answers an edit: {"id": the new clip's id} with the
// summary "Title “First line” 0:58.0 – 1:00.0" or "Overlay card.png 0:05.0 –
// 0:09.0"; {"ok": true} with "Changed a title or overlay" or "Removed a
// title or overlay".
ToolAnswer add_title_tool(ToolContext& context, const core::Json& input);
// Needs the editor, which brings the file in (`host_add_media_file`).
ToolAnswer add_overlay_tool(ToolContext& context, const core::Json& input);
ToolAnswer update_clip_tool(ToolContext& context, const core::Json& input);
ToolAnswer remove_clip_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent
