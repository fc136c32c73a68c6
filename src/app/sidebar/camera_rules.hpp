#pragma once
// What the Camera Style tab shows and writes, without drawing: the framing
// value, the look chips, the colour grade's adjustments and wheels, and the
// steps of Reset grade and the look import. The grade is kept absent rather
// than neutral: every write through `edit_grade` removes a grade that ends
// up equal to the neutral one. GUI thread only.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.hpp"
#include "project/config/camera.hpp"

namespace kr::app {

struct EditorState;

// "Framing" shows the stored zoom when it is finite and above 0, else 1.
double framing_shown(const project::CameraConfig& camera);
// Stores `value`, or removes the key when it is within 1e-9 of 1.
void set_framing(project::CameraConfig& camera, double value);

// The look chips after "None": `listed` (the assets' looks, as `list_luts`
// gives them), then the current look when it is not among them.
std::vector<std::string> look_names(std::vector<std::string> listed, const std::optional<std::string>& current);
// A chip's label: the name without a final lower-case ".cube"; other names
// whole.
std::string_view look_label(std::string_view name);

// Changes the camera's grade through `change`: a neutral grade is made first
// when there is none, and a grade left neutral is removed.
template <class Change>
void edit_grade(project::CameraConfig& camera, Change&& change) {
  if (!camera.krColorGrade) camera.krColorGrade = project::neutral_color_grade();
  change(*camera.krColorGrade);
  if (project::color_grade_is_default(*camera.krColorGrade)) camera.krColorGrade.reset();
}
// True when the camera has a grade that is not neutral (Reset grade works).
bool grade_resettable(const project::CameraConfig& camera);
// Reset grade: one undoable edit removing the grade (a step even without one).
void reset_grade(EditorState& editor);

// One of the grade's nine adjustment sliders.
struct GradeAdjustment {
  std::string_view label;
  double project::ColorGrade::*field;
  double min;
  double max;
  double neutral;  // also the slider's reset
};
extern const std::array<GradeAdjustment, 9> kGradeAdjustments;

// One colour wheel: its label, the array of the grade it edits (r, g, b
// shift and master), the master's range, its neutral value (restored by a
// double-click on the number) and its change per point dragged.
struct ColorWheelSpec {
  double min;
  double max;
  std::string_view label;
  project::ColorWheel project::ColorGrade::*wheel;
  double neutral;
  double step;
};
// Lift, Gamma, Gain, Offset.
extern const std::array<ColorWheelSpec, 4> kColorWheels;

// The r, g, b shift for the pointer at `d` (its offset from the wheel's
// centre divided by the radius, y down): shortened to length 1, half its
// length along its direction, red straight up, green and blue 120 degrees on
// clockwise; 0, 0, 0 within 0.0002 of the centre.
std::array<double, 3> wheel_shift(double dx, double dy);
// Where the puck of the shift r, g, b sits, as a fraction of the radius from
// the centre (y down), at most 1 long.
std::array<double, 2> puck_offset(double r, double g, double b);

// The wheel row's sizes for the width `available`: the column width
// clamp((available - 18) / 4, 56, 112), its height (width + 34) and the
// wheel's diameter min(width - 18, 72).
struct WheelSizes {
  float column = 0;
  float height = 0;
  float diameter = 0;
};
WheelSizes wheel_sizes(float available);

// Picks a ".cube" file (the filter "3D LUT": cube, CUBE) and copies it into
// the package's assets (`copy_into_assets`); when that worked, one undoable
// edit makes it the look. A cancel or a failed copy changes nothing.
void import_look(EditorState& editor, platform::Dialogs& dialogs);

}  // namespace kr::app
