#pragma once
// The project as get_project describes it to the model.
//
// One JSON object for the first scene: its length, its clips, titles and
// overlays, zooms, masks, camera layouts and audio, and three facts for
// planning edits. Every time is on the edited timeline, in milliseconds
// rounded to a tenth; items stored in recording time are mapped onto the
// timeline, and one that lies wholly in a cut has null times. Other numbers
// are as stored, null when not finite.
//
// On a long project the overview holds tens of thousands of values, so it is
// written straight to text (json_text.hpp), one section after the other; each
// section has its writer below, and a new kind of item gets a writer of its
// own beside them. Nothing here fails, keeps state or changes the project.

#include <span>
#include <string>
#include <vector>

#include "agent/tools/json_text.hpp"
#include "agent/tools/ranges.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "engine/timeline.hpp"
#include "project/document/project.hpp"
#include "project/document/scene.hpp"
#include "project/timeline/media.hpp"
#include "project/timeline/track.hpp"

namespace kr::agent {

// The overview as compact JSON text: "name", "durationMs", "clips",
// "titles", "overlays", "zooms", "masks", "cameraLayouts", "audio"
// (audio_overview.hpp), "hasTranscript", "hasClicksForAutoZoom" and
// "answersToUndo", in this order. A project without a scene gives
// {"error":"the project has no scene"}, an ordinary result.
std::string project_overview_text(const ToolContext& context);

// The same as a JSON value.
core::Json project_overview_json(const ToolContext& context);

// get_project: the overview as a reading ("Read the timeline").
ToolAnswer get_project_tool(ToolContext& context, const core::Json& input);

// The section writers. Each writes one array as the value of the member whose
// key the caller has written; `segments` is the timeline of `scene`'s slices.

// One object per segment, its position being its "index" (the clip number of
// the clip tools): "index", "startMs", "endMs", "sourceStartMs",
// "sourceEndMs", "speed" (1 / time scale to one decimal), "transition"
// ({"kind", "durationMs"} or null) and "titleCard" ({"background"} or null).
void write_overview_clips(JsonText& out, const project::Scene& scene,
                          const engine::SegmentList& segments);

// The items stored in recording time take `shown`, the index of the same
// timeline.

// "id", "startMs", "endMs", "level", "followsCursor", "target" ({"x", "y"}
// for a manual zoom with a point, else null), "disabled", per zoom.
void write_overview_zooms(JsonText& out, const project::Scene& scene,
                          const SourceRangeIndex& shown);

// "id", "startMs", "endMs", "kind" ("highlight", else "blur"), "disabled",
// per mask.
void write_overview_masks(JsonText& out, const project::Scene& scene,
                          const SourceRangeIndex& shown);

// "id", "startMs", "endMs", "type", "disabled", per camera layout.
void write_overview_layouts(JsonText& out, const project::Scene& scene,
                            const SourceRangeIndex& shown);

// The titles and the overlays of the scene's tracks (project::read_scene_tracks
// and read_scene_media). Text tracks and video tracks of role "overlay" take
// part, numbered in stored order as lanes from 0; a clip with a text is a
// title, any other an overlay, listed by track and then by clip. Both share
// "id", "lane", "startMs", "endMs", "pinned", "hiddenBecauseCut",
// "laneHidden", "animIn" and "animOut" (a pinned clip whose moment was cut
// has null times); a title adds "content", "subtitle", "font", "sizeRatio",
// "align" and "position", an overlay "file" (the media path after its last
// '/'), "kind", "placement", "backdropBlur" and "backdropDim".
void write_overview_titles(JsonText& out, std::span<const project::Track> tracks,
                           const engine::SegmentList& segments);
void write_overview_overlays(JsonText& out, std::span<const project::Track> tracks,
                             std::span<const project::MediaItem> media,
                             const engine::SegmentList& segments);

// The members "startMs" and "endMs" of an item stored in recording time:
// where the source range `start_ms`..`end_ms` shows on the timeline
// (source_range_to_output), each rounded to a tenth, or both null when none
// of it shows.
void write_overview_times(JsonText& out, const SourceRangeIndex& shown, double start_ms,
                          double end_ms);

}  // namespace kr::agent
