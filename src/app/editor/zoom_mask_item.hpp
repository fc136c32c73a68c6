#pragma once
// The item of the zoom lane and the mask lane (app/timeline/zoom_mask_lanes.hpp),
// in a header of its own so that the timeline panel's state can keep a row
// of them between frames.

#include <string>

namespace kr::app {

// One zoom or mask as its lane draws it.
struct ZoomMaskLaneItem {
  std::string id;
  double source_start_ms = 0;
  double source_end_ms = 0;
  // A mask: "Highlight" or "Blur", in "{} off" when disabled. A zoom: "Zoom
  // 2×", "Manual 2×" (type "manual") or "2× off" when disabled.
  std::string label;
  // A zoom's level alone ("2×", "1.25×"); empty for a mask.
  std::string level_label;
  // Some item of the kind with this id is disabled.
  bool disabled = false;
};

}  // namespace kr::app
