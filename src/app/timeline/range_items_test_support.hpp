#pragma once
// Zooms and masks with chosen ids and ranges for the timeline's tests.

#include <string>
#include <utility>

#include "project/document/items.hpp"
#include "project/document/zoom.hpp"

namespace kr::app::testing {

// A "follow-click-groups" zoom of level 2.
inline project::Zoom zoom(std::string id, double start, double end) {
  project::Zoom z = project::new_click_zoom(start, end, 2);
  z.id = std::move(id);
  return z;
}

// A "highlight" mask without boxes.
inline project::Mask mask(std::string id, double start, double end) {
  project::Mask m = project::new_mask(start, end, "highlight", {});
  m.id = std::move(id);
  return m;
}

}  // namespace kr::app::testing
