#pragma once
// Editing a rectangle by hand on the canvas, without drawing: which edges a
// pointer grabs on an edit frame (the crop, a mask's box) and the cursor it
// shows, and the crop dialog's drag and size label. The crop editor
// (studio/editor/crop_editor.hpp) draws what these say. GUI thread only.

#include <optional>
#include <string>

#include "app/host/app_host.hpp"
#include "app/editor/canvas_edit_state.hpp"
#include "app/editor/panel_states.hpp"

namespace kr::app {

struct EditorState;

// How far from an edge (points) a pointer still grabs it.
inline constexpr float kEditEdgeReach = 10;

// The edges grabbed by a pointer at `point` on the edit frame `frame`
// (points). Per axis: within 10 of the left (top) edge -1, else within 10 of
// the right (bottom) edge +1, else strictly between them 0, else nothing; a
// hit needs both axes. On a frame narrower (lower) than 20 the left (top)
// edge wins.
std::optional<EditHandles> edit_frame_hit(const PointRect& frame, CanvasPoint point);

// The pointer shape over grabbed edges: the open hand inside, a horizontal
// or vertical resize on an edge, a diagonal one on a corner (top-left and
// bottom-right share one, top-right and bottom-left the other).
enum class EditCursor { Grab, ResizeHorizontal, ResizeVertical, ResizeTopLeft, ResizeTopRight };
EditCursor edit_cursor(EditHandles handles);

// A press at `point` on the picture `picture`: when it grabs the dialog's
// rectangle, a drag starts from it; otherwise nothing drags.
void press_crop(CropDialog& dialog, const PointRect& picture, CanvasPoint point);
// The pointer at `point` while a drag runs: the rectangle is the one at press
// dragged by the whole movement (`drag_unit_rect`). Nothing without a drag.
void drag_crop(CropDialog& dialog, const PointRect& picture, CanvasPoint point);

// "80 % × 75 %": the rectangle's width and height in whole percent.
std::string crop_size_label(const project::Rect& rect);
// The size label's top: 8 under the crop's bottom `crop_bottom`, at most 18
// above the picture's bottom `picture_bottom`.
float crop_label_top(float crop_bottom, float picture_bottom);

}  // namespace kr::app
