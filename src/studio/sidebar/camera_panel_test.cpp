// The Camera Style tab driven headless as a user does: an adjustment
// dragged and undone, the wheels' pucks and numbers double-clicked, the
// face-follow row without a detector, Reset grade.

#include <algorithm>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/editor/editor_edit.hpp"
#include "app/sidebar/camera_rules.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using testing::IdPart;
using testing::inspector_item_id;
using ui::testing::WidgetDriver;

class CameraPanel : public ::testing::Test, public testing::SidebarFixture {
 protected:
  CameraPanel() { editor().sidebar_section = app::SidebarSection::CameraStyle; }
  project::CameraConfig& camera() { return editor().session.package.project.config.camera; }
  void body() {
    ImGui::SetCursorScreenPos(testing::kSidebarAt);
    ImGui::BeginChild("sidebar", ImVec2(testing::kSidebarSize.x, 760), false, ImGuiWindowFlags_NoScrollbar);
    show_agent_panel(editor(), editor().sidebar_section);
    ImGui::EndChild();
  }
  void frame() { gui.frame([&] { body(); }); }
  // Where the item `id` is, scrolled into view first.
  std::optional<ImRect> visible(const std::function<ImGuiID()>& id) {
    frame();
    std::optional<ImRect> rect = testing::inspector_item_rect(id(), [&] { frame(); });
    if (!rect) return rect;
    if (rect->Max.y > 700 || rect->Min.y < 20) {
      ImGuiWindow* window = testing::inspector_window();
      // Whole points, so that item centres stay on whole points.
      ImGui::SetScrollY(window, std::max(0.0f, std::floor(window->Scroll.y + rect->Min.y - 300)));
      for (int i = 0; i < 2; ++i) frame();
      rect = testing::inspector_item_rect(id(), [&] { frame(); });
    }
    return rect;
  }
  std::optional<ImRect> wheel_item(const char* wheel, const char* part) {
    return visible([&] { return inspector_item_id({"camera-panel", "color-wheels", wheel, part}); });
  }
  // A wheel's centre, on the whole point where the wheel puts it.
  static ImVec2 centre_of(const ImRect& wheel) {
    return {std::round(wheel.GetCenter().x), std::round(wheel.GetCenter().y)};
  }
  WidgetDriver gui;
};

TEST_F(CameraPanel, AContrastDragIsOneStepThatUndoesToNoGrade) {
  ASSERT_FALSE(camera().krColorGrade);
  const auto contrast = visible([] { return testing::labeled_slider_id({"camera-panel"}, "Contrast"); });
  ASSERT_TRUE(contrast);
  const float y = contrast->GetCenter().y;
  const auto x_of = [&](double value) {
    return contrast->Min.x + 8 + static_cast<float>(value / 2) * (contrast->GetWidth() - 16);
  };
  gui.press_at({x_of(1), y}, [&] { body(); });
  for (const double to : {1.1, 1.25, 1.4}) gui.move_to({x_of(to), y}, [&] { body(); });
  gui.release_at({x_of(1.4), y}, [&] { body(); });
  frame();
  ASSERT_TRUE(camera().krColorGrade);
  EXPECT_NEAR(camera().krColorGrade->contrast, 1.4, 0.02);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  app::editor_undo(editor());
  EXPECT_FALSE(camera().krColorGrade);
}

TEST_F(CameraPanel, DoubleClicksOnTheWheels) {
  // On a zero shift: nothing to put back, no step.
  auto lift = wheel_item("Lift", "wheel");
  ASSERT_TRUE(lift);
  gui.double_click(centre_of(*lift), [&] { body(); });
  frame();
  EXPECT_FALSE(camera().krColorGrade);
  EXPECT_TRUE(editor().undo_history.empty());

  // The Gain number at 2 goes back to 1, which leaves the grade neutral.
  app::edit_grade(camera(), [](project::ColorGrade& grade) { grade.gain[3] = 2; });
  const auto gain = wheel_item("Gain", "master");
  ASSERT_TRUE(gain);
  gui.double_click(gain->GetCenter(), [&] { body(); });
  frame();
  EXPECT_FALSE(camera().krColorGrade);
  EXPECT_EQ(editor().undo_history.size(), 1u);

  // A click straight above the centre on the rim shifts towards red.
  lift = wheel_item("Lift", "wheel");
  ASSERT_TRUE(lift);
  gui.click({centre_of(*lift).x, lift->Min.y + 1}, [&] { body(); });
  frame();
  ASSERT_TRUE(camera().krColorGrade);
  EXPECT_GT(camera().krColorGrade->lift[0], 0.45);
  EXPECT_NEAR(camera().krColorGrade->lift[1], camera().krColorGrade->lift[2], 1e-3);
  EXPECT_EQ(editor().undo_history.size(), 2u);
  // The puck's double-click puts it back: the grade is gone, one more step.
  gui.double_click(centre_of(*lift), [&] { body(); });
  frame();
  EXPECT_FALSE(camera().krColorGrade);
  EXPECT_EQ(editor().undo_history.size(), 3u);
}

TEST_F(CameraPanel, ResetGradeAndTheMissingDetector) {
  editor().session.face_tracker.detector.reset();
  camera().enableFaceTracking = true;
  camera().krFaceTrackingZoom = 1.5;
  frame();
  // The framing slider still shows while face tracking is on.
  EXPECT_TRUE(visible([] { return testing::labeled_slider_id({"camera-panel"}, "Framing"); }));
  const auto reset = visible([] { return inspector_item_id({"camera-panel", "Reset grade"}); });
  ASSERT_TRUE(reset);
  gui.click(reset->GetCenter(), [&] { body(); });
  EXPECT_TRUE(editor().undo_history.empty()) << "disabled without a grade";
  app::edit_grade(camera(), [](project::ColorGrade& grade) { grade.shadows = 20; });
  frame();
  gui.click(reset->GetCenter(), [&] { body(); });
  EXPECT_FALSE(camera().krColorGrade);
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

}  // namespace
}  // namespace kr::studio
