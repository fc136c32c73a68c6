#pragma once
// Small undoable edits that the editor's commands and panels share. Each is
// one whole edit of the first scene or the configuration: the undo step, the
// change, `editor_after_edit` (app/editor/editor_edit.hpp). The undo step is
// recorded even when the change finds nothing to do, so an id that matches
// nothing or an index that names no slice leaves the project as it was and
// still adds one step. They show no notice: the callers do. An open project
// always has a first scene.

#include <cstddef>
#include <string>
#include <string_view>

namespace kr::app {

struct EditorState;

// The length of every transition set here.
inline constexpr double kClipTransitionMs = 500;

// Removes every zoom of the first scene whose id is `id` (compared as whole
// texts); the others keep their order.
void remove_zoom_by_id(EditorState& editor, std::string_view id);
// The same for the first scene's masks.
void remove_mask_by_id(EditorState& editor, std::string_view id);
// Removes the slice at `index` of the first scene (`engine::remove_slice`).
void delete_clip_at(EditorState& editor, std::size_t index);
// Gives the slice at `index` of the first scene the transition `kind` lasting
// kClipTransitionMs, replacing any it had.
void set_clip_transition(EditorState& editor, std::string kind, std::size_t index);
// Makes the picture `image` (a file name, as stored) the background: its kind
// becomes "image" and its image `image`; the other background settings stay.
void set_background_image(EditorState& editor, std::string image);

}  // namespace kr::app
