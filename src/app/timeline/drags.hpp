#pragma once
// The drag records the timeline keeps while a gesture runs. Each holds the
// project as it was at the press, so that every frame recomputes the edit
// from the values at press and the release turns the whole drag into one
// undo step. The gestures that fill them add their own fields; until then a
// record carries the snapshot and whether it moves the item (a move offers
// one more audio lane; a trim does not).

#include "app/timeline/range_drag.hpp"
#include "project/document/project.hpp"

namespace kr::app {

// A clip edge, or a zoom or mask range, being dragged: `RangeDrag`
// (range_drag.hpp).

// A detached audio clip being moved or trimmed.
struct AudioClipDrag {
  project::Project before;
  bool moving = false;
};

// A voice-over take or music clip being moved or trimmed.
struct LaneItemDrag {
  project::Project before;
  bool moving = false;
};

}  // namespace kr::app
