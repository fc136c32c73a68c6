#pragma once
// The camera grade's four colour wheels side by side: a hue disc whose puck
// sets a wheel's r, g, b shift, and a number under it for the master.

#include <span>

#include "app/sidebar/camera_rules.hpp"
#include "project/config/color_grade.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws one column per wheel of `specs` (`column` wide, `height` high, the
// disc `diameter` across) showing `grade` (the camera's, or the neutral one),
// and writes every change into the camera's grade at once (`edit_grade`),
// followed by the live refresh. One gesture (a drag on the disc or on the
// number from press to release, a click, a typed value, a double-click) is
// one undo step. The disc: a press or drag puts the shift under the pointer,
// a double-click puts it back to 0. The number: dragged by the wheel's step
// per point, typed into after a Ctrl+click, back to the neutral master on a
// double-click. Keeps no state between frames.
void color_wheels(std::span<const app::ColorWheelSpec> specs, const project::ColorGrade& grade, float column,
                  float height, float diameter, app::EditorState& editor);

}  // namespace kr::studio
