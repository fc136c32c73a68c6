#pragma once
// Where the screen recording sits in the output frame.

#include "project/config/values.hpp"

namespace kr::session {

// The frame, the padded area inside it and the screen recording's rectangle.
// The output layout makes one for each part of the recording, in layout units
// of a frame 1000 high (session/output_layout.hpp); the camera layout changes
// it (a split screen gives the screen a cell of its own). Every function that
// takes one works in any unit: output pixels too.
struct ScreenLayout {
  project::Rect canvas;  // the whole frame; a full-screen camera fills it
  project::Rect area;    // the padded region given to the screen recording
  project::Rect screen;  // the recording's picture fitted into (or covering) `area`
  double screen_aspect = 1;  // width over height of the shown picture; positive

  friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

}  // namespace kr::session
