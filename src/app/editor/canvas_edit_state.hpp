#pragma once
// What the direct edits on the canvas keep from one frame to the next: the
// mask box being dragged, the layer item being moved and the title being
// rewritten in place. Each holds the project from before the gesture; the
// gesture's end (or `end_continuous_edits`, before an undo, redo or agent
// edit) turns it into one undo step.

#include <cstdint>
#include <string>

#include "project/document/project.hpp"
#include "project/timeline/clip.hpp"

namespace kr::app {

// The edges a press on an edit frame grabbed, one per axis: -1 the left
// (top) edge, +1 the right (bottom) edge, 0 neither (the frame moves).
struct EditHandles {
  std::int8_t x = 0;
  std::int8_t y = 0;
  friend bool operator==(const EditHandles&, const EditHandles&) = default;
};

// A pointer position in points.
struct CanvasPoint {
  float x = 0;
  float y = 0;
};

// A mask box dragged on the canvas.
struct MaskAreaDrag {
  project::Project before;
  std::string mask_id;
  std::size_t area_index = 0;
  // The box at press, in fractions of the recording's frame.
  project::Rect start_rect;
  CanvasPoint press;
  EditHandles handles;
};

// A layer item moved on the canvas.
struct CanvasItemDrag {
  // The item's clip at press; every frame places it from these values.
  project::Clip clip;
  project::Project before;
  std::string item_id;
  CanvasPoint press;
  // Where the item was drawn at press (output pixels).
  project::Rect start_rect;
};

// A title rewritten in place on the canvas.
struct InlineTitleEdit {
  std::string item_id;
  // Keyboard focus was asked for the field already.
  bool focus_requested = false;
  // The field's working copy of the title's words.
  std::string text;
};

}  // namespace kr::app
