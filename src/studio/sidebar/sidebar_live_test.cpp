// The sidebar in a real window on the test's X server, driven as a user
// does: the selected zoom's "Level" dragged with the pointer (xdotool), the
// project saved and undone with the keyboard, and each inspector read off
// the screen ("screenshots/sidebar-*.png").

#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>

#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "engine/title_cards.hpp"
#include "platform/testing/services.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"
#include "studio/live_test_support.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::inspector_item_id;
using testing::inspector_item_rect;
using testing::without_save_time;
using testing::xdotool;
using ui::gallery::GalleryWindow;


TEST(SidebarLive, DraggingTheZoomLevelIsOneUndoableStep) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  testing::SidebarFixture f;
  project::Zoom zoom = project::new_click_zoom(1000, 3000, 1);
  zoom.id = "zoom-1";
  f.scene().zooms.push_back(zoom);
  app::editor_save_project(f.editor(), app::SaveForm::WithFeedback);
  const fs::path project_file = f.editor().package_path() / "project.json";
  const std::string original = test::read_text(project_file);
  app::select_zoom(f.editor(), "zoom-1");

  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  int undos = 0;
  const auto body = [&] {
    if (testing::editor_shortcuts(f.editor())) ++undos;
    f.draw();
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    return testing::desktop_frames_until(**window, body, done);
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  const ImGuiID slider_id = inspector_item_id({"zoom-inspector", "Level", "##value"});
  const std::optional<ImRect> slider =
      inspector_item_rect(slider_id, [&] { (*window)->draw_with_desktop_input(body); });
  ASSERT_TRUE(slider) << "no Level slider";
  const std::pair<int, int> corner = (*window)->position();
  const int wx = corner.first;
  const int wy = corner.second;
  // The value under x on the slider (its grab is 12 points, 2 of padding).
  const auto screen_x = [&](double level) {
    const float left = slider->Min.x + 8;
    const float right = slider->Max.x - 8;
    return wx + static_cast<int>(left + static_cast<float>((level - 1) / 3) * (right - left) + 0.5f);
  };
  const int y = wy + static_cast<int>((slider->Min.y + slider->Max.y) * 0.5f);
  const auto level = [&] { return f.scene().zooms[0].zoom; };
  // A few frames have passed since the pointer moved.
  int frames_seen = 0;
  const auto editor_settled = [&] { return ++frames_seen % 4 == 0; };
  // Down and up as separate events, so that the frames see the keys held.
  const auto chord = [&](const char* keys, const std::function<bool()>& done) {
    xdotool(std::string("keydown ") + keys);
    const bool seen = frames_until(done);
    xdotool(std::string("keyup ") + keys);
    return seen;
  };
  // Two moves, so that the window sees motion even where the pointer entered.
  const auto move = [&](int x) {
    xdotool("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y) + " mousemove --sync " +
            std::to_string(x) + " " + std::to_string(y));
  };

  // A click beside the sidebar gives the window the pointer and the keyboard.
  xdotool("mousemove --sync " + std::to_string(wx + 600) + " " + std::to_string(wy + 500) + " click 1");
  move(screen_x(1));
  // The slider itself, not what the click beside it left hovered.
  ASSERT_TRUE(frames_until([&] { return ImGui::GetHoveredID() == slider_id; })) << "the pointer is not on the slider";
  xdotool("mousedown 1");
  ASSERT_TRUE(frames_until([&] { return ImGui::GetActiveID() == slider_id; })) << "the press did not take the slider";
  move(screen_x(1.8));
  // The slider keeps two decimals and a point is worth a little more than
  // 0.01: the point nearest 2.5 or one beside it gives 2.5; where none
  // falls on it exactly, the nearest point gives a neighbour of it.
  for (const int nudge : {-1, 1, 0}) {
    move(screen_x(2.5) + nudge);
    frames_until([&] { return std::abs(level() - 2.5) < 0.03 && editor_settled(); });
    if (level() == 2.5) break;
  }
  const double reached = level();
  ASSERT_LE(std::abs(reached - 2.5), 0.0100001);
  EXPECT_DOUBLE_EQ(std::round(reached * 100) / 100, reached) << "two decimals";
  char stored[32];
  std::snprintf(stored, sizeof stored, "\"zoom\": %g", reached);
  const auto screen = platform::x11_screenshot_service(services.display);
  fs::create_directories(fs::current_path() / "screenshots");
  auto shot = (*window)->screenshot("sidebar-zoom", 380, 660, body, *screen);
  ASSERT_TRUE(shot.has_value()) << shot.error().text();
  ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  xdotool("mouseup 1");
  ASSERT_TRUE(frames_until([&] { return !f.editor().slider_gesture; }));
  EXPECT_EQ(f.editor().undo_history.size(), 1u);

  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  EXPECT_NE(test::read_text(project_file).find(stored), std::string::npos) << test::read_text(project_file);
  ASSERT_TRUE(chord("ctrl+z", [&] { return level() == 1; }));
  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  EXPECT_EQ(without_save_time(test::read_text(project_file)), without_save_time(original));

  // Ctrl+Z while the slider is held takes back what the drag wrote so far;
  // what the drag writes after it (at once, since the slider follows the
  // pointer) is one new step, which undoes to the level before the drag.
  move(screen_x(1));
  xdotool("mousedown 1");
  move(screen_x(2));
  ASSERT_TRUE(frames_until([&] { return level() > 1.5; }));
  ASSERT_TRUE(chord("ctrl+z", [&] { return undos == 2; }));
  ASSERT_TRUE(frames_until([&] { return level() > 1.5 && f.editor().undo_history.size() == 1; }));
  xdotool("mouseup 1");
  ASSERT_TRUE(frames_until([&] { return !f.editor().slider_gesture; }));
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
  app::editor_undo(f.editor());
  EXPECT_EQ(level(), 1);

  // The other inspectors, as they look on screen.
  project::Mask mask = project::new_mask(0, 4000, "highlight", {core::Rect{10, 10, 40, 20}, core::Rect{60, 40, 30, 20}});
  mask.id = "mask-1";
  f.scene().masks.push_back(mask);
  engine::insert_title_card(f.scene(), 1, "Chapter two", 3000);
  project::AudioClip clip;
  clip.id = "clip-1";
  clip.outputStartMs = 2000;
  clip.sourceStartMs = 0;
  clip.sourceEndMs = 4000;
  clip.speed = 2;
  project::write_scene_audio_clips(f.scene(), std::vector<project::AudioClip>{clip});
  app::editor_after_edit(f.editor());
  const auto shoot = [&](const char* name) {
    auto page = (*window)->screenshot(name, 380, 660, body, *screen);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  };
  app::select_mask(f.editor(), "mask-1");
  shoot("sidebar-mask");
  f.editor().selected_mask.reset();
  f.editor().selected_cut = 1;
  shoot("sidebar-card");
  f.editor().selected_cut.reset();
  f.editor().selected_audio_clip = "clip-1";
  shoot("sidebar-audio-clip");
}

}  // namespace
}  // namespace kr::studio
