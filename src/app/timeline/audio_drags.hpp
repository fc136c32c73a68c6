#pragma once
// The drags of the audio lanes: a detached recorded-audio clip, a voice-over
// take or a music clip moved in time and onto another lane, or its start or
// end trimmed. The lanes begin them (`begin_audio_clip_drag`,
// `begin_lane_item_drag`) and store the record in its slot of
// `TimelineState`; `update_timeline_gestures` runs one frame of each record
// (`audio_clip_drag_frame`, `lane_item_drag_frame`) and commits it on release.
//
// Every frame recomputes the edit from the record's press-time values and
// the pointer now. Lanes and room are judged on the lane items of the live
// project (engine::lane_items: recorded-audio clips, "vo:" takes and "mu:"
// music together), so no kind of item lands on another.
//
// Everything runs on the GUI thread inside the frame.

#include <optional>
#include <string>
#include <string_view>

#include "app/editor/panel_states.hpp"
#include "app/editor/axis.hpp"
#include "app/editor/drags.hpp"
#include "app/timeline/gestures.hpp"
#include "app/timeline/snap.hpp"

namespace kr::app {

struct EditorState;

// The least a trimmed recorded-audio clip keeps of its source, in ms (at
// speed 2 that is 25 ms of output).
inline constexpr double kLeastAudioClipSourceMs = 50;
// The least a trimmed take or music clip keeps, in output ms.
inline constexpr double kLeastLaneItemMs = 200;
// How far a moved take or music clip may run past the timeline's end, in ms.
inline constexpr double kTimelineEndSlackMs = 0.5;

// The record of a drag of the detached audio clip `clip_id` of the first
// scene's `krAudioClips`, the pointer at `press_x`: the clip and the project
// as they are now, and the lanes the project's lane items use. None when the
// scene has no such clip. Changes nothing.
std::optional<AudioClipDrag> begin_audio_clip_drag(const EditorState& editor, std::string_view clip_id,
                                                   ItemDragMode mode, float press_x);

// What a lane passes about the item it begins to drag.
struct LaneItemPress {
  std::string item_id;  // "vo:" + a take's id, "mu:" + a music clip's id
  double start_ms = 0;  // its output range now
  double end_ms = 0;
  double file_offset_ms = 0;     // where in its file it begins
  double media_duration_ms = 0;  // the length of that file
};

// Begins a take or music drag: keeps the project as it is now as the
// snapshot, then re-packs the live project's lanes (engine::normalize_lanes)
// so that overlapping items sit on different lanes during the drag, and
// returns the record with `press`'s values, `mode` and `grab_offset_ms` (the
// pointer's output time at press minus the start; 0 for trims). The release
// commits against the snapshot, so the undo step takes the re-pack back too,
// and a press that only re-packed still leaves a step.
LaneItemDrag begin_lane_item_drag(EditorState& editor, const LaneItemPress& press, ItemDragMode mode,
                                  double grab_offset_ms);

// One frame of an audio clip drag with the pointer known, over the live
// segments' `axis`. The clip's edge at press is placed at its x plus the
// pointer's travel; unless Shift is held it snaps (per-frame candidates: segment
// starts, the timeline's end, every other lane item's edges; a move tries its
// start, then its end).
//  - Move: the start at least 0 on the lane under the pointer
//    (`audio_lane_at_y`, one lane past the snapshot's at most); where it
//    would overlap another item there, the nearest start where it fits (the
//    guide darkened), and with none the clip goes back to its press values.
//  - TrimStart: the start between where its source would begin (source 0)
//    or the previous item's end on its lane, whichever is later, and 50 ms of
//    source before the end; the source start follows at the clip's speed.
//  - TrimEnd: the end between 50 ms of source after the start and the
//    recording's end or the next item on its lane, whichever is earlier.
// When the clip changed, the list is written back and the session, the
// audio player and the editor's in-place edit step follow. Without the clip
// nothing changes.
void audio_clip_drag_frame(EditorState& editor, SnapGuide& guide, const AudioClipDrag& drag,
                           const TimelineScale& scale, const TimelineAxis& axis, const GesturePointer& pointer);

// One frame of a take or music drag with the pointer known; t is the output
// time under the pointer, the timeline's end the last segment's output end.
//  - Move: start t - grab offset, at least 0, snapped as an audio clip move;
//    on the lane under the pointer; kept within [0, timeline end - length].
//    Where it overlaps another item of that lane, the nearest free start
//    (the guide darkened when it differs), taken only when the item still
//    ends by the timeline's end + 0.5 ms; else this frame changes nothing.
//  - TrimStart (no snap): the start between where the file begins (offset
//    0) or the previous item's end, whichever is later, and 200 ms before
//    the end; the file offset follows. When those bounds cross the start
//    stays where it was at press.
//  - TrimEnd (no snap): the end between 200 ms after the start and the
//    file's end, the next item's start or the timeline's end, whichever is
//    earliest.
// A music clip is changed in engine::project_music_clips and the whole list
// written to `krMusicClips` (a derived background music clip so becomes a
// stored one); a take changes in `voiceOvers` (its anchor `sourceStartMs`
// from the new start, left alone without segments; `krFileOffsetMs`,
// `voiceoverDurationMs`, `krLayer`). Only the values the mode changes are
// written; when something changed the audio player follows. The session is
// refreshed at the commit.
void lane_item_drag_frame(EditorState& editor, SnapGuide& guide, const LaneItemDrag& drag,
                          const TimelineScale& scale, const TimelineAxis& axis, const GesturePointer& pointer);

}  // namespace kr::app
