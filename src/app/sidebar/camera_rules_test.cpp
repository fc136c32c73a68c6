#include "app/sidebar/camera_rules.hpp"

#include <cmath>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "core/testing/file_text.hpp"
#include "platform/fake/dialogs.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

TEST(CameraRules, FramingIsAbsentRatherThanOne) {
  project::CameraConfig camera;
  for (double stored : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
    camera.krFaceTrackingZoom = stored;
    EXPECT_EQ(framing_shown(camera), 1.0) << stored;
  }
  set_framing(camera, 1.5);
  EXPECT_EQ(framing_shown(camera), 1.5);
  set_framing(camera, 1.0 + 1e-10);
  EXPECT_FALSE(camera.krFaceTrackingZoom);
}

TEST(CameraRules, LookChips) {
  EXPECT_EQ(look_names({"a.cube", "b.CUBE"}, std::nullopt), (std::vector<std::string>{"a.cube", "b.CUBE"}));
  EXPECT_EQ(look_names({"a.cube"}, "gone.cube"), (std::vector<std::string>{"a.cube", "gone.cube"}));
  EXPECT_EQ(look_names({"a.cube"}, "a.cube"), (std::vector<std::string>{"a.cube"}));
  EXPECT_EQ(look_label("Warm.cube"), "Warm");
  EXPECT_EQ(look_label("Warm.CUBE"), "Warm.CUBE");
  EXPECT_EQ(look_label("Warm.Cube"), "Warm.Cube");
}

TEST(CameraRules, AGradeLeftNeutralIsRemoved) {
  project::CameraConfig camera;
  edit_grade(camera, [](project::ColorGrade& grade) { grade.contrast = 1.4; });
  ASSERT_TRUE(camera.krColorGrade);
  EXPECT_TRUE(grade_resettable(camera));
  EXPECT_EQ(camera.krColorGrade->saturation, 50) << "made from the neutral grade";
  // Back to the neutral value on the only changed adjustment.
  edit_grade(camera, [](project::ColorGrade& grade) { grade.contrast = 1; });
  EXPECT_FALSE(camera.krColorGrade);
  // Every wheel back to neutral, one by one.
  for (const ColorWheelSpec& spec : kColorWheels) {
    edit_grade(camera, [&](project::ColorGrade& grade) { (grade.*spec.wheel) = {0.1, -0.05, -0.05, spec.neutral}; });
  }
  for (const ColorWheelSpec& spec : kColorWheels) {
    EXPECT_TRUE(camera.krColorGrade);
    edit_grade(camera, [&](project::ColorGrade& grade) { (grade.*spec.wheel) = {0, 0, 0, spec.neutral}; });
  }
  EXPECT_FALSE(camera.krColorGrade);
  // Extra keys keep a grade that is otherwise neutral.
  camera.krColorGrade = project::neutral_color_grade();
  camera.krColorGrade->extra["kept"] = 1;
  EXPECT_TRUE(grade_resettable(camera));
}

TEST(CameraRules, WheelShiftsAndPuck) {
  struct Case {
    double dx, dy;
    std::array<double, 3> shift;
  };
  const Case cases[] = {
      {0, 0, {0, 0, 0}},
      {0.0001, 0.0001, {0, 0, 0}},     // within 0.0002 of the centre
      {0, -1, {0.5, -0.25, -0.25}},    // straight up on the rim
      {0, -3, {0.5, -0.25, -0.25}},    // beyond the rim: as on it
      {0, 0.5, {-0.25, 0.125, 0.125}},
  };
  for (const Case& c : cases) {
    const auto shift = wheel_shift(c.dx, c.dy);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shift[i], c.shift[i], 1e-12) << c.dx << "," << c.dy << " #" << i;
    EXPECT_NEAR(shift[0] + shift[1] + shift[2], 0, 1e-12);
  }
  // Outside the rim at any angle: the largest shift, the puck on the rim
  // under the pointer's direction.
  for (double angle = 0; angle < 6.28; angle += 0.7) {
    const double dx = 2 * std::cos(angle), dy = 2 * std::sin(angle);
    const auto s = wheel_shift(dx, dy);
    EXPECT_NEAR(std::sqrt((s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) * 2.0 / 3.0), 0.5, 1e-6) << angle;
    const auto puck = puck_offset(s[0], s[1], s[2]);
    EXPECT_NEAR(puck[0], std::cos(angle), 1e-6) << angle;
    EXPECT_NEAR(puck[1], std::sin(angle), 1e-6) << angle;
  }
  const auto centre = puck_offset(0.2, 0.2, 0.2);
  EXPECT_NEAR(std::hypot(centre[0], centre[1]), 0, 1e-12);
}

TEST(CameraRules, WheelSizesFollowTheWidth) {
  struct Case {
    float width, column, diameter;
  };
  for (const Case& c : {Case{200, 56, 38}, Case{500, 112, 72}, Case{300, 70.5f, 52.5f}}) {
    const WheelSizes sizes = wheel_sizes(c.width);
    EXPECT_EQ(sizes.column, c.column) << c.width;
    EXPECT_EQ(sizes.height, c.column + 34) << c.width;
    EXPECT_EQ(sizes.diameter, c.diameter) << c.width;
  }
}

class CameraEdits : public ::testing::Test {
 protected:
  EditorState& editor() { return shell.editor(); }
  project::CameraConfig& camera() { return editor().session.package.project.config.camera; }
  testing::EditorApp shell;
};

TEST_F(CameraEdits, ResetGradeIsAStepEvenWithoutAGrade) {
  reset_grade(editor());
  EXPECT_EQ(editor().undo_history.size(), 1u);
  EXPECT_FALSE(camera().krColorGrade);
  edit_grade(camera(), [](project::ColorGrade& grade) { grade.hue = 70; });
  reset_grade(editor());
  EXPECT_FALSE(camera().krColorGrade);
  editor_undo(editor());
  ASSERT_TRUE(camera().krColorGrade);
  EXPECT_EQ(camera().krColorGrade->hue, 70);
}

TEST_F(CameraEdits, AnImportedLookIsCopiedAndChosenInOneStep) {
  const fs::path source = shell.folder / "Warm.CUBE";
  test::write_text(source, "LUT_3D_SIZE 2\n");
  fs::create_directories(editor().package_path() / "assets");
  test::write_text(editor().package_path() / "assets" / "Warm.CUBE", "old");
  platform::FakeDialogs dialogs;
  import_look(editor(), dialogs);  // cancelled
  EXPECT_TRUE(editor().undo_history.empty());
  dialogs.answers.push_back(std::optional<fs::path>(source));
  import_look(editor(), dialogs);
  ASSERT_EQ(dialogs.file_dialogs.size(), 2u);
  EXPECT_EQ(dialogs.file_dialogs[1].filters.front().name, "3D LUT");
  EXPECT_EQ(camera().lut, "Warm.CUBE");
  EXPECT_EQ(test::read_text(editor().package_path() / "assets" / "Warm.CUBE"), "LUT_3D_SIZE 2\n");
  EXPECT_EQ(editor().undo_history.size(), 1u);
  // A copy that fails changes nothing.
  dialogs.answers.push_back(std::optional<fs::path>(shell.folder / "missing.cube"));
  import_look(editor(), dialogs);
  EXPECT_EQ(camera().lut, "Warm.CUBE");
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

}  // namespace
}  // namespace kr::app
