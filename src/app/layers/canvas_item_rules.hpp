#pragma once
// Layer items edited directly on the canvas, without drawing: which item
// takes the pointer, what a click does, moving an item with the pointer,
// and rewriting a title's words in place. The canvas's drawing
// (studio/layers/canvas_items.hpp, studio/layers/inline_title.hpp) calls
// these. GUI thread only.
//
// A move writes the item into the project in place every frame, so the
// picture follows the pointer, and becomes one undo step on release
// (`EditorState::canvas_item_drag`). Rewriting a title writes every change
// at once and becomes one undo step when the editing ends
// (`EditorState::inline_title`, `inline_title_before`). Undo, redo and agent
// edits end both first (`end_continuous_edits`).

#include <optional>
#include <string>
#include <vector>

#include "app/editor/canvas_edit_state.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/canvas_state.hpp"

namespace kr::app {

struct EditorState;

// An item the last frame drew: its id, where (output pixels), and whether it
// is a title (its clip has text).
struct CanvasItemEntry {
  std::string id;
  project::Rect rect;
  bool title = false;
};

// The items of `session.tracks.item_rects`, largest area first (ties by id,
// so the order holds from frame to frame): drawn in this order, a smaller
// item lies above a larger one and takes the pointer.
std::vector<CanvasItemEntry> canvas_item_entries(const EditorState& editor);

// What a click on an item's area does.
enum class CanvasItemClick { Nothing, Select, EditTitle };
// A double-click on a title edits it; a click (or keyboard activation) on
// a title already selected edits it; any other click selects; a
// double-click on another item does nothing more.
CanvasItemClick canvas_item_click(bool title, bool selected, bool clicked, bool double_clicked);

// A drag that started on `entry` with the press at `press`: the item is
// selected, and when the first scene has an item with its id, a move of it
// starts (with the project as it is now), replacing any other.
void begin_canvas_item_drag(EditorState& editor, const CanvasItemEntry& entry, CanvasPoint press);

// One frame of the running move, if any, on the picture of `mapping`:
//  - released (`held` false): the move ends, one undo step when the project
//    changed (`commit_project_edit`);
//  - held at `pointer`: the movement since the press in fractions of the
//    frame moves the item from its values at press: a title's
//    `position01` clamped to 0…1; an image or video gets the "custom"
//    placement and `rect01` moved (from its own `rect01` when it was custom
//    already, else from where it was drawn), unclamped. Written in place,
//    session refreshed, no undo step;
//  - held without a position: nothing changes.
// Every frame with a move notes the edit (the preview renders again). True
// while the move goes on.
bool update_canvas_item_drag(EditorState& editor, const CanvasMapping& mapping, bool held,
                             std::optional<CanvasPoint> pointer);

// Starts rewriting the title `id` in place: selected, the project kept for
// the undo step (replacing an earlier copy), the field's text the title's
// words.
void start_inline_title(EditorState& editor, const std::string& id);

// The title being rewritten, as stored; none when the editing runs on an
// item that is gone, has no text, or was not drawn in the last frame (the
// editing must end then).
std::optional<project::Clip> inline_title_clip(EditorState& editor);

// The field's text changed: written into the title's words in place, the
// session refreshed and the edit noted, no undo step.
void write_inline_title_text(EditorState& editor, const std::string& text);

// Ends the editing, if any: the project from its start becomes one undo step
// when the project changed since.
void end_inline_title(EditorState& editor);

// The field's type size: `points_per_pixel` × `frame_height` × `size_ratio`,
// kept within 12…40 points.
float inline_title_font_size(double points_per_pixel, double frame_height, double size_ratio);

// The editing box: the title's drawn rectangle on the canvas `drawn` grown
// by 8 on each side, kept within the picture grown by 40.
PointRect inline_title_box(const PointRect& drawn, const PointRect& picture);

}  // namespace kr::app
