#pragma once
// Moving a layer item in time, or trimming one of its ends, by dragging it on
// its lane. The drag edits the project live, frame by frame, without undo
// steps; releasing the pointer turns the whole drag into one undo step (none
// when the project ends as it began). Every frame recomputes the item from
// its values at press, so nothing accumulates. Nothing snaps and the item
// never changes lane.
//
// At most one layer drag runs: `EditorState::layer_drag` (its record,
// `LayerDrag`, is in app/editor/drags.hpp). The layer lanes
// start it and run `update_layer_item_drag` at the start of every frame;
// undo, redo and project replacements end it first (`end_continuous_edits`).

#include <cstdint>
#include <optional>
#include <string>

#include "project/document/project.hpp"
#include "project/timeline/clip.hpp"
#include "app/editor/axis.hpp"
#include "app/editor/drags.hpp"

namespace kr::app {

struct EditorState;

// The pointer as the frame sees it: whether it is still held, and where,
// when the frame knows.
struct LayerPointer {
  bool held = false;
  std::optional<float> x;
};

// Where a frame of the drag puts the item.
struct LayerItemPlace {
  double output_start_ms = 0;
  double source_start_ms = 0;
  double source_end_ms = 0;
};

// The place for pointer time `t_ms` in a video `video_ms` long, from the
// values at press (v = max(speed, 0.01), d the item's output length):
//  - Move: the start t - grab, kept within [0, video - d] (at 0 when longer
//    than the video); the source range stays.
//  - TrimStart of a video: the start within [the point where the source
//    start reaches the file's beginning, end - 200], the source start
//    following by (start change) x v; the end stays.
//  - TrimStart of a title or image: the start within [0, end - 200]; the end
//    stays, the source range restarts at 0 and spans the new length x v.
//  - TrimEnd: the end within [start + 200, the file's end (videos) and the
//    video's end], the source end following.
// None when a trim's range is empty (the item is too short, or starts within
// 200 ms of the video's end): the item then keeps its last accepted place.
std::optional<LayerItemPlace> layer_drag_place(const LayerDrag& drag, double t_ms, double video_ms);

// Starts a drag of `item` (a layer item of the first scene) in `mode`;
// `grab_offset_ms` for Move, 0 for the trims. Replaces a drag already
// running without committing it.
void begin_layer_item_drag(EditorState& editor, const project::Clip& item, LayerDragMode mode,
                           double grab_offset_ms);

// One frame of the running drag, if any (`scale` and `axis` are the frame's
// timeline view; the time under the pointer is `timeline_time_at_x`):
//  - released: the drag ends; its snapshot becomes one undo step when the
//    project changed (`commit_project_edit`);
//  - held without a position: nothing changes;
//  - held at x: the item's place (`layer_drag_place`) is written into the
//    first stored item with the drag's id in the first scene's lanes (that
//    item alone is read and written back), unless it would overlap another item of its lane
//    by more than 0.5 ms (pinned ones whose moment is cut do not count); the
//    pin is dropped when the start lands on a card, else moved to the moment
//    now under the start. Then the session is refreshed and the edit noted
//    (`note_in_place_edit`), without an undo step.
// Returns true while the drag goes on: the caller asks for another frame.
bool update_layer_item_drag(EditorState& editor, LayerPointer pointer, const TimelineScale& scale,
                            const TimelineAxis& axis);

}  // namespace kr::app
