#pragma once
// The timeline's drags, frame by frame. A lane or row that sees a drag start
// stores a record in one of the three drag slots of `TimelineState`; every
// frame after that recomputes the edit from the record's press-time values
// and the pointer now and writes it into the live project, so the preview
// and the lanes follow the pointer. When the primary button is found up the
// whole gesture becomes one undo step against the record's snapshot, or none
// when the project ends as it began.
//
// Everything runs on the GUI thread inside the frame.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"

namespace kr::app {

struct EditorState;

// The pointer as one frame sees it. The panel reads it from the toolkit; tests
// make it up.
struct GesturePointer {
  bool known = false;  // the position is known (the pointer is in the window)
  float x = 0;
  float y = 0;
  bool held = false;   // the primary button is down
  bool shift = false;  // Shift: nothing snaps
  // The window has the input focus. A focus loss ends the drags as a release
  // does: a grab elsewhere can swallow the button's release.
  bool focused = true;
  // The top of the timeline's ruler this frame: the audio lanes under the
  // pointer count from it (`audio_lane_at_y`).
  float ruler_top = 0;
};

// A recording clip's trim handles: this wide, on boxes wider than kClipHandleMinBoxPx.
inline constexpr float kClipHandleWidthPx = 6;
inline constexpr float kClipHandleMinBoxPx = 18;
// A recording clip keeps at least this much source; so does a trimmed zoom or mask.
inline constexpr double kLeastRangeMs = 100;

// Runs this frame's drags of `state` (the panel's state, which the panel
// borrows from `editor.timeline` for its frame), in the order range drag, audio clip drag, lane
// item drag, after the panel settled zoom and scroll (`scale`, `axis` of the
// live segments) and before it draws. First darkens the snap guide. For each
// occupied slot: with the position known, the drag's edit is written (the
// range drag's here, the audio drags' by audio_drags.hpp); with the button held
// and the window focused the record stays, else the drag is committed
// (`commit_project_edit` with its snapshot), the guide darkened and the slot
// emptied. Returns whether a drag goes on, so that the panel asks for the
// next frame at once.
bool update_timeline_gestures(TimelineState& state, EditorState& editor, const TimelineScale& scale,
                              const TimelineAxis& axis, const GesturePointer& pointer);

// Ending the drags at once: `end_timeline_gestures` (app/editor/editor_edit.hpp).

// How far slice `i` may reach in source time: from the previous slice's
// source end when it ends at or before this one's start + 1, else 0; to the
// next slice's source start when it starts at or after this one's end - 1,
// else the larger of `duration_ms` (the recording's length) and this slice's
// end. Clip edge drags and the clip menu's "Reset trim" keep to it. `i` must
// name a slice.
std::pair<double, double> clip_bounds(const std::vector<project::Slice>& slices, std::size_t i, double duration_ms);

// Starts dragging the start (`grab_start_edge`) or end handle of the
// recording clip of slice `slice_index` of the first scene, the pointer at
// `press_x`. False, and nothing changes, when the index names no slice or a
// title card. Otherwise the clip becomes the selected clip (zoom, mask and
// layer item selections cleared) and the range drag slot of `state` gets a `ClipEdge`
// record:
//  - lower bound: the previous slice's source end when it ends at or before
//    this one's start + 1, else 0; upper bound: the next slice's source start
//    when it starts at or after this one's end - 1, else the larger of the
//    recording's duration and this slice's end;
//  - snap times: the output start of this clip's segment and of every earlier
//    one, for the end handle this segment's output end too, then both edges
//    of every zoom in output time (edges in no segment skipped) that lie
//    before the grabbed edge's output time.
bool begin_clip_edge_drag(TimelineState& state, EditorState& editor, std::size_t slice_index, bool grab_start_edge, float press_x);

// The audio lane under the pointer for the moves of audio clips, takes and
// music: floor((y - first lane top) / 48), the first lane's top 128 px below
// the ruler's top and 48 px the lanes' pitch; clamped to 0 above and to
// `snapshot_lanes` (the lanes of the drag's snapshot) below, so that below
// the last lane a new one opens. A y that is no finite number keeps
// `press_lane`.
std::uint32_t audio_lane_at_y(float y, float ruler_top, std::uint32_t snapshot_lanes, std::uint32_t press_lane);

// The zoom and mask lane's selection: a mask through `select_mask`, a zoom
// through `select_zoom` (mask, layer item and clip cleared; audio clip, music
// clip and voice-over kept).
void select_zoom_or_mask(EditorState& editor, bool is_mask, const std::string& id);

}  // namespace kr::app
