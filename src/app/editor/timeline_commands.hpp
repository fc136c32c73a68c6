#pragma once
// The editor's timeline commands that the voice-over and audio clip
// inspectors call: splitting at the playhead, deleting the selection and
// moving an audio item one layer. Each changes the project through the edit
// road (app/editor/editor_edit.hpp) in at most one undo step and reports
// with the notice line; none fails.
//
// This set covers the items those inspectors show: voice-over takes,
// detached audio clips and the recording itself. Music clips, chapters,
// layer items and title cards are not handled here yet: `split_at_playhead`
// then splits the recording, and `delete_selection` leaves those kinds
// selected and changes nothing for them.

#include <cstdint>
#include <string_view>

#include "app/editor/editor_state.hpp"

namespace kr::app {

// The first applicable of: the selected voice-over take when the playhead
// lies in its placement (start included, end not) is split there; the
// selected detached audio clip when the playhead lies in it is split there
// (on its own layer); else the recording is split at the playhead (one undo
// step and "Split", even where the slices cannot be split).
void split_at_playhead(EditorState& editor);

// Splits the take `id` at output time `t`. Refused, without an undo step,
// unless 200 ms of the take remain on each side and `t` maps to a source
// time ("Move the playhead inside the voice-over to split it"). Otherwise one
// undo step, the right-hand part selected, "Split voice-over".
void split_voice_over_at_playhead(EditorState& editor, std::string_view id, double t);

// Splits the detached audio clip `id` at output time `t`; with
// `to_new_layer` the right-hand part goes onto the first layer below the
// clip's own where it overlaps nothing. Always one undo step (also when the
// split is refused). Notices: "Split audio — right part moved to the layer
// below", "Split audio", or "Too close to the clip edge to split" when it
// lies within 50 ms of an end or the scene has no detached clips.
void split_audio_clip_at_playhead(EditorState& editor, std::string_view id, double t, bool to_new_layer);

// Deletes the first selected of: voice-over take ("Removed voice-over"),
// detached audio clip ("Removed audio clip", the remaining layers numbered
// densely), zoom ("Removed zoom"), mask ("Removed mask"), each in one undo
// step; the selection of the kind acted on is cleared.
void delete_selection(EditorState& editor);

// Moves the lane item `key` (an audio clip's id, "vo:" + a take's id or
// "mu:" + a music clip's id) one layer: `direction` -1 up, +1 down. Always
// one undo step. "Moved to layer N" (N counted from 1), or "No room on the
// layer below" / "No room on the layer above" when it fits nowhere there.
void move_item_to_adjacent_layer(EditorState& editor, std::string_view key, std::int32_t direction);

}  // namespace kr::app
