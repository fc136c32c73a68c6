// The Camera Style tab in a real window on the test's X server, driven as a
// user does with xdotool: the Lift puck dragged from the centre straight up
// past the rim, the project saved with Ctrl+S, then Ctrl+Z and Ctrl+S giving
// the original file back. The tab is read off the screen
// ("screenshots/camera-style-*.png").

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "app/editor/editor_save.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "studio/live_test_support.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::inspector_item_id;
using testing::inspector_item_rect;
using testing::without_save_time;
using testing::xdotool;
using ui::gallery::GalleryWindow;

constexpr float kVisibleHeight = 700;

TEST(CameraStyleLive, DraggingTheLiftPuckUpIsOneStepThatUndoesToTheOriginalFile) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  testing::SidebarFixture f;
  f.editor().sidebar_section = app::SidebarSection::CameraStyle;
  app::editor_save_project(f.editor(), app::SaveForm::WithFeedback);
  const fs::path project_file = f.editor().package_path() / "project.json";
  const std::string original = test::read_text(project_file);
  const project::CameraConfig& camera = f.editor().session.package.project.config.camera;

  test::ScopedEnv display("DISPLAY", services.display);
  auto opened = GalleryWindow::open("x11");
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  GalleryWindow& window = **opened;
  const auto body = [&] {
    testing::editor_shortcuts(f.editor());
    ImGui::SetCursorScreenPos(testing::kSidebarAt);
    ImGui::BeginChild("sidebar", ImVec2(testing::kSidebarSize.x, kVisibleHeight - 20), false,
                      ImGuiWindowFlags_NoScrollbar);
    show_agent_panel(f.editor(), f.editor().sidebar_section);
    ImGui::EndChild();
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    return testing::desktop_frames_until(window, body, done);
  };
  const auto screen = platform::x11_screenshot_service(services.display);
  fs::create_directories(fs::current_path() / "screenshots");
  const auto shoot = [&](const char* name) {
    auto page = window.screenshot(name, 380, static_cast<int>(kVisibleHeight), body, *screen);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  };
  for (int i = 0; i < 3; ++i) window.draw_with_desktop_input(body);
  shoot("camera-style-top");

  // The wheels in view.
  const ImGuiID wheel_id = inspector_item_id({"camera-panel", "color-wheels", "Lift", "wheel"});
  std::optional<ImRect> wheel = inspector_item_rect(wheel_id, [&] { window.draw_with_desktop_input(body); });
  ASSERT_TRUE(wheel) << "no Lift wheel";
  ImGuiWindow* inspector = testing::inspector_window();
  ImGui::SetScrollY(inspector, inspector->Scroll.y + wheel->Min.y - 200);
  for (int i = 0; i < 3; ++i) window.draw_with_desktop_input(body);
  wheel = inspector_item_rect(wheel_id, [&] { window.draw_with_desktop_input(body); });
  ASSERT_TRUE(wheel);
  const float centre_x = wheel->GetCenter().x;
  ASSERT_EQ(centre_x, std::floor(centre_x)) << "the pointer cannot sit on a centre between pixels";

  const auto [wx, wy] = window.position();
  const int x = wx + static_cast<int>(centre_x);
  const int y = wy + static_cast<int>(wheel->GetCenter().y);
  const auto move = [&](int to_x, int to_y) {
    xdotool("mousemove --sync " + std::to_string(to_x + 1) + " " + std::to_string(to_y) + " mousemove --sync " +
            std::to_string(to_x) + " " + std::to_string(to_y));
  };
  // Down and up as separate events, so that the frames see the keys held.
  const auto chord = [&](const char* keys, const std::function<bool()>& done) {
    xdotool(std::string("keydown ") + keys);
    const bool seen = frames_until(done);
    xdotool(std::string("keyup ") + keys);
    return seen;
  };
  // A click beside the sidebar gives the window the pointer and the keyboard.
  xdotool("mousemove --sync " + std::to_string(wx + 600) + " " + std::to_string(wy + 500) + " click 1");
  move(x, y);
  ASSERT_TRUE(frames_until([&] { return ImGui::GetHoveredID() == wheel_id; })) << "the pointer is not on the wheel";
  xdotool("mousedown 1");
  ASSERT_TRUE(frames_until([&] { return ImGui::GetActiveID() == wheel_id; })) << "the press did not take the wheel";
  move(x, y - 20);
  move(x, y - static_cast<int>(wheel->GetHeight()));
  ASSERT_TRUE(frames_until([&] { return camera.krColorGrade && camera.krColorGrade->lift[0] == 0.5; }));
  shoot("camera-style-wheels");
  xdotool("mouseup 1");
  ASSERT_TRUE(frames_until([&] { return !f.editor().slider_gesture; }));
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
  const project::ColorWheel lift = camera.krColorGrade->lift;
  EXPECT_EQ(lift, (project::ColorWheel{0.5, -0.25, -0.25, 0}));

  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  const std::string saved = test::read_text(project_file);
  const std::size_t grade = saved.find("\"krColorGrade\"");
  ASSERT_NE(grade, std::string::npos) << saved;
  const std::string lift_text = saved.substr(saved.find("\"lift\"", grade), 80);
  EXPECT_NE(lift_text.find("0.5"), std::string::npos) << lift_text;
  EXPECT_NE(lift_text.find("-0.25"), std::string::npos) << lift_text;
  ASSERT_TRUE(chord("ctrl+z", [&] { return !camera.krColorGrade; }));
  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  EXPECT_EQ(without_save_time(test::read_text(project_file)), without_save_time(original));
}

}  // namespace
}  // namespace kr::studio
