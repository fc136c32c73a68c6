#pragma once
// The editor's timeline commands: splitting at the playhead, deleting the
// selection, removing the background music, moving an audio item one layer
// and setting a detached audio clip's speed. The transport row, the keyboard
// shortcuts, the timeline's context menus, the layer menus and the sidebar
// call them. Each changes the project through the edit road
// (app/editor/editor_edit.hpp) in at most one undo step and reports with the
// notice line; none fails. All act on the first scene; a project without a
// scene is left alone.

#include <cstdint>
#include <string_view>

namespace kr::app {

struct EditorState;

// The first applicable of, at the playhead t:
//  1. the selected voice-over take when t lies in its placement (start
//     included, end not): `split_voice_over_at_playhead`;
//  2. the selected music clip when t lies in it: `split_music_at_playhead`;
//  3. the selected detached audio clip when t lies in it:
//     `split_audio_clip_at_playhead` on its own layer;
//  4. the recording: the slice under t becomes two (one undo step, "Split").
//     Where that would change no slice nothing happens, no undo step:
//     "Move the playhead onto the recording to split it" on a title card or
//     without segments, "Too close to the clip edge to split" within 1 ms of
//     a slice's source edge.
// A selected item the playhead is not over does not stop the later cases.
void split_at_playhead(EditorState& editor);

// Splits the recording's slice under the timeline time `t` in one undo step
// ("Split"); on a title card or without segments it shows "Move the playhead
// onto the recording to split it", within 1 ms of a slice's source edge "Too
// close to the clip edge to split", and takes no step.
void split_recording_at(EditorState& editor, double t);

// Splits the take `id` at output time `t`. Refused, without an undo step,
// unless 200 ms of the take remain on each side and `t` maps to a source
// time ("Move the playhead inside the voice-over to split it"). Otherwise one
// undo step, the right-hand part selected, "Split voice-over".
void split_voice_over_at_playhead(EditorState& editor, std::string_view id, double t);

// Splits the music clip `id` of the project's music (`project_music_clips`,
// so also the derived "music" clip) at output time `t`. Nothing at all when
// no clip has the id. Refused without an undo step when `t` lies within
// 200 ms of either end ("Move the playhead inside the music clip to split
// it"). Otherwise one undo step: the whole list, the right part directly
// after the left, is stored as the scene's music clips; the right part is
// selected; "Split music".
void split_music_at_playhead(EditorState& editor, std::string_view id, double t);

// Splits the detached audio clip `id` at output time `t`; with
// `to_new_layer` the right-hand part goes onto the first layer below the
// clip's own where it overlaps nothing. Always one undo step (also when the
// split is refused). Notices: "Split audio — right part moved to the layer
// below", "Split audio", or "Too close to the clip edge to split" when it
// lies within 50 ms of an end or the scene has no detached clips.
void split_audio_clip_at_playhead(EditorState& editor, std::string_view id, double t, bool to_new_layer);

// Deletes the first selected kind, in this order, and only that one, by the
// kind's own delete command below (the one its menu uses too):
//  - chapter: `remove_chapter`, "Removed chapter";
//  - music clip: `delete_music_clip`; voice-over take: `delete_voice_over`;
//  - detached audio clip: `delete_audio_clip`;
//  - zoom: `delete_zoom`; mask: `delete_mask`;
//  - layer item: `remove_layer_item` ("Removed");
//  - cut: `delete_cut`.
// The selection field of the kind acted on is left empty, also when nothing
// was removed; the others keep their values. Nothing selected: nothing.
void delete_selection(EditorState& editor);

// One delete command per thing, each one undo step that empties the
// selection field of its kind (whatever it held) and shows its notice:
//  - music clip `id`: removed from the stored list ("Removed music clip");
//    when none would remain (or there is no music at all),
//    `remove_background_music` instead ("Removed background music");
//  - voice-over take `id`: "Removed voice-over";
//  - detached audio clip `id`: "Removed audio clip", the remaining layers
//    numbered densely;
//  - zoom `id`: "Removed zoom"; mask `id`: "Removed mask";
//  - the cut at slice `index`: a title card slice goes with
//    `editor_remove_title_card` ("Removed the title card"); a recording piece
//    is deleted ("Deleted clip") unless it is the last one left, when nothing
//    happens (no step, no notice).
void delete_music_clip(EditorState& editor, std::string_view id);
void delete_voice_over(EditorState& editor, std::string_view id);
void delete_audio_clip(EditorState& editor, std::string_view id);
void delete_zoom(EditorState& editor, std::string_view id);
void delete_mask(EditorState& editor, std::string_view id);
void delete_cut(EditorState& editor, std::size_t index);

// Removes every chapter of the first scene with the id `id` (the others keep
// their order) and clears `selected_chapter` when it held the id. Records
// the undo step and refreshes also when no chapter has the id.
void remove_chapter(EditorState& editor, std::string_view id);

// Removes every item `id` from every lane and then the text and overlay lanes
// left empty (other lanes stay even when empty), and shows "Removed". The
// selected layer item is cleared and the step is taken whether or not an item
// has that id. The media entry and its file stay in the package.
void remove_layer_item(EditorState& editor, std::string_view id);

// Removes the title card at slice `index` together with the unpinned items
// lying wholly on it (`engine::remove_card_with_items`: within 0.5 ms of its
// ends), moves the items after it earlier, clears the selected cut and shows
// "Removed the title card". When `index` names no segment or one that is no
// card: nothing at all, no step and no notice.
void editor_remove_title_card(EditorState& editor, std::size_t index);

// Clears the music selection, then in one undo step clears the project's
// background audio file and the scene's stored music clips, so no music clip
// remains, stored or derived; the player's decoded sources follow. No
// notice: the callers give theirs.
void remove_background_music(EditorState& editor);

// Moves the lane item `key` (an audio clip's id, "vo:" + a take's id or
// "mu:" + a music clip's id) one layer: `direction` -1 up, +1 down. Always
// one undo step. "Moved to layer N" (N counted from 1), or "No room on the
// layer below" / "No room on the layer above" when it fits nowhere there.
void move_item_to_adjacent_layer(EditorState& editor, std::string_view key, std::int32_t direction);

// Sets the speed of the detached audio clip `id` to `speed` clamped to
// [0.25, 16], keeping its start and source range (so its length on the
// timeline becomes the source length / speed). Always one undo step.
// "Audio clip speed <speed>×" with `speed` as given, shortest form.
void set_clip_speed(EditorState& editor, std::string_view id, double speed);

}  // namespace kr::app
