#include "app/sidebar/camera_rules.hpp"

#include <algorithm>
#include <cmath>

#include "app/editor/editor_edit.hpp"
#include "app/sidebar/asset_copy.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

constexpr double kSin60 = 0.8660254;

project::CameraConfig& camera_of(EditorState& editor) { return editor.session.package.project.config.camera; }

}  // namespace

const std::array<GradeAdjustment, 9> kGradeAdjustments = {{
    {"Temperature", &project::ColorGrade::temperature, -100, 100, 0},
    {"Tint", &project::ColorGrade::tint, -100, 100, 0},
    {"Contrast", &project::ColorGrade::contrast, 0, 2, 1},
    {"Pivot", &project::ColorGrade::pivot, 0, 1, 0.435},
    {"Color Boost", &project::ColorGrade::colorBoost, -100, 100, 0},
    {"Shadows", &project::ColorGrade::shadows, -100, 100, 0},
    {"Highlights", &project::ColorGrade::highlights, -100, 100, 0},
    {"Saturation", &project::ColorGrade::saturation, 0, 100, 50},
    {"Hue", &project::ColorGrade::hue, 0, 100, 50},
}};

const std::array<ColorWheelSpec, 4> kColorWheels = {{
    {-1, 1, "Lift", &project::ColorGrade::lift, 0, 0.0025},
    {-1, 1, "Gamma", &project::ColorGrade::gamma, 0, 0.0025},
    {0, 4, "Gain", &project::ColorGrade::gain, 1, 0.0025},
    {-25, 75, "Offset", &project::ColorGrade::offset, 25, 0.05},
}};

double framing_shown(const project::CameraConfig& camera) {
  const std::optional<double>& zoom = camera.krFaceTrackingZoom;
  return zoom && std::isfinite(*zoom) && *zoom > 0 ? *zoom : 1.0;
}

void set_framing(project::CameraConfig& camera, double value) {
  if (std::abs(value - 1.0) < 1e-9) camera.krFaceTrackingZoom.reset();
  else camera.krFaceTrackingZoom = value;
}

std::vector<std::string> look_names(std::vector<std::string> listed, const std::optional<std::string>& current) {
  if (current && std::find(listed.begin(), listed.end(), *current) == listed.end()) listed.push_back(*current);
  return listed;
}

std::string_view look_label(std::string_view name) {
  constexpr std::string_view kCube = ".cube";
  return name.ends_with(kCube) ? name.substr(0, name.size() - kCube.size()) : name;
}

bool grade_resettable(const project::CameraConfig& camera) {
  return camera.krColorGrade && !project::color_grade_is_default(*camera.krColorGrade);
}

void reset_grade(EditorState& editor) {
  undoable_edit(editor, [&] { camera_of(editor).krColorGrade.reset(); });
}

std::array<double, 3> wheel_shift(double dx, double dy) {
  double length = std::hypot(dx, dy);
  if (length > 1) {
    dx /= length;
    dy /= length;
    length = 1;
  }
  const double c = 0.5 * length;
  if (c < 0.0001) return {0, 0, 0};
  const double ux = dx / length;
  const double uy = dy / length;
  return {-c * uy, c * (kSin60 * ux + 0.5 * uy), c * (0.5 * uy - kSin60 * ux)};
}

std::array<double, 2> puck_offset(double r, double g, double b) {
  double x = 4.0 / 3.0 * kSin60 * (g - b);
  double y = 4.0 / 3.0 * (0.5 * (g + b) - r);
  const double length = std::hypot(x, y);
  if (length > 1) {
    x /= length;
    y /= length;
  }
  return {x, y};
}

WheelSizes wheel_sizes(float available) {
  const float column = std::clamp((available - 18.0f) * 0.25f, 56.0f, 112.0f);
  return {column, column + 34.0f, std::min(column - 18.0f, 72.0f)};
}

void import_look(EditorState& editor, platform::Dialogs& dialogs) {
  platform::FileDialog dialog;
  dialog.filters = {{"3D LUT", {"cube"}}};  // the dialog matches .CUBE too
  auto picked = dialogs.pick_file(dialog);
  if (!picked || !*picked) return;
  auto name = copy_into_assets(editor.package_path(), **picked);
  if (!name) return;
  undoable_edit(editor, [&] { camera_of(editor).lut = *name; });
}

}  // namespace kr::app
