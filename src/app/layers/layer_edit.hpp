#pragma once
// Track edits of the layer lanes with exactly one undo step, and the layer
// clip menu's row actions: split a title or overlay at a time, pin it to the
// recording or unpin it. GUI thread; nothing fails.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "project/document/scene.hpp"
#include "project/timeline/clip.hpp"
#include "project/timeline/track.hpp"

namespace kr::app {

struct EditorState;

// A change to a title's text and style.
using TextStyleChange = std::function<void(project::TextStyle&)>;

// The undo step, `change` applied to the first scene's tracks as read, the
// tracks written back and `editor_after_edit`: all of it also when the change
// alters nothing. A project without a scene is left alone.
void edit_scene_tracks(EditorState& editor, const std::function<void(std::vector<project::Track>&)>& change);

// Applies `change` to the text of the first clip `id` in one
// `edit_scene_tracks`; a clip without text, or no clip `id`, is left as it
// is (the step is still taken).
void edit_layer_item_by_id(EditorState& editor, std::string_view id, const TextStyleChange& change);

// The stored entry of the first item `id` of the scene's lanes (lanes and
// their clips in list order), as JSON in place, so that an edit of one item
// reads and writes that item alone: reading and writing all lanes of a long
// project takes about a millisecond. Null when no stored item has the id.
project::Json* stored_layer_item(project::Scene& scene, std::string_view id);

// The clip `id` as the timeline shows it (the session's copy of the tracks,
// pinned clips at their placed start); null when there is none.
const project::Clip* shown_layer_clip(const EditorState& editor, std::string_view id);

// Splits the clip `id` at output time `t` (`project::split_track_clip`) in
// one track edit, also when the split is refused (within 200 ms of an end).
void split_layer_clip(EditorState& editor, std::string_view id, double t);

// Pins the shown clip `id` to the recording moment under its start, or
// unpins a pinned one, in one track edit. Either way the clip keeps the place
// where it shows now: its stored start becomes its shown start (for a pinned
// clip, where its moment lies on the timeline, else the stored start). A pin
// on a timeline without segments stores no link. Nothing without a clip `id`.
void toggle_layer_clip_pin(EditorState& editor, std::string_view id);

}  // namespace kr::app
