#pragma once
// Dragging a mask's boxes on the canvas, without drawing. The selected mask
// is editable while the playhead lies in its range; its boxes (recording
// pixels) are shown over where the last frame drew the screen, and a drag
// of one box (or its edges) writes whole pixels into the project in place
// every frame, so the rendered blur or highlight follows the pointer. The
// drag becomes one undo step on release, and also when the mask stops being
// editable mid-drag (so its changes never hide in an earlier step).
// `EditorState::mask_drag` holds the drag. GUI thread only.

#include <optional>
#include <utility>
#include <vector>

#include "project/document/items.hpp"
#include "app/editor/canvas_edit_state.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/canvas_state.hpp"

namespace kr::app {

struct EditorState;

// The selected mask of the first scene when the playhead's source time lies
// in its range (start included, end not); null otherwise.
const project::Mask* editable_mask(const EditorState& editor);

// Where the recording's frame lies on the canvas, and its size in pixels.
struct MaskFrame {
  PointRect recording;
  double width = 1;
  double height = 1;
};

// The recording's rectangle on the picture of `mapping` (the last frame's
// `screen_rect`) and its pixel size at the playhead (the picture shown,
// crop included: `session_picture_size_at`). None when the last frame drew
// no screen.
std::optional<MaskFrame> mask_frame(const EditorState& editor, const CanvasMapping& mapping);

// A box of recording pixels on the canvas.
PointRect mask_box_on_canvas(const MaskFrame& frame, const project::Rect& box);

// The box (index) and edges a pointer at `point` grabs: the boxes tested
// from the last to the first, the first hit winning (`edit_frame_hit`).
std::optional<std::pair<std::size_t, EditHandles>> mask_box_hit(const MaskFrame& frame,
                                                              const std::vector<project::Rect>& boxes,
                                                              CanvasPoint point);

// A press at `point`: when it grabs a box of the editable mask, a drag of it
// starts (with the project as it is now), replacing any other. False when
// nothing was grabbed.
bool press_mask_box(EditorState& editor, const MaskFrame& frame, CanvasPoint point);

// The pointer at `point` while a drag runs: the box at press dragged by the
// whole movement (`drag_unit_rect`), in whole pixels, stored in place when it
// differs from the stored box (none when the box is gone), then the session
// refreshed and the edit noted (no undo step). True when something was
// stored.
bool drag_mask_box(EditorState& editor, const MaskFrame& frame, CanvasPoint point);

// Ends a drag, if any: the project at press becomes one undo step when the
// project changed since (`commit_project_edit`).
void end_mask_drag(EditorState& editor);

}  // namespace kr::app
