#pragma once
// Where the screen recording sits in one output frame.

#include "project/config/values.hpp"

namespace kr::session {

// Made by the output layout for each frame and changed by the camera layout
// (a split screen gives the screen a cell of its own). Rectangles are in the
// unit of the frame being laid out: output pixels, or layout units of a frame
// 1000 high.
struct ScreenPlacement {
  project::Rect frame;    // the whole picture area; a full-screen camera fills it
  project::Rect area;     // the region given to the screen recording
  project::Rect content;  // the recording's picture fitted into `area`
  double content_aspect = 1;  // width over height of the recording; positive

  friend bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

}  // namespace kr::session
