#pragma once
// A colour swatch that opens the toolkit's colour picker, editing a colour
// kept as hue, saturation and value.

#include <string_view>

namespace kr::ui {

// Hue, saturation and value, each 0 to 1. There is no alpha.
struct HsvColour {
  float hue = 0;
  float saturation = 0;
  float value = 0;
};

// The toolkit's colour-edit button for `colour` in HSV, opaque; `id` tells
// buttons in one window apart. Returns whether the user changed the colour
// this frame.
bool hsv_colour_button(std::string_view id, HsvColour& colour);

}  // namespace kr::ui
