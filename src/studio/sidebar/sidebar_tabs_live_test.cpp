// The sidebar's settings tabs in a real window on the test's X server,
// driven as a user does (xdotool): a cursor spring picked and its Rigidity
// typed into the slider, saved and undone with the keyboard; a chapter title typed before
// another tab is clicked; and each tab read off the screen
// ("screenshots/sidebar-*.png").

#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "project/package/package_files.hpp"
#include "project/timeline/scene_lists.hpp"
#include "ui/widgets.hpp"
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
using testing::kSidebarAt;
using testing::kSidebarSize;
using testing::labeled_slider_id;
using testing::xdotool;
using Tab = app::SidebarSection;
using ui::gallery::GalleryWindow;

std::string without_save_time(const std::string& text) {
  const std::size_t at = text.find("\"lastSavedAt\"");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(text.find('\n', at));
}

// The fixture's recording with a camera too (it has a recorded arrow cursor
// and a key press).
test::RecordingSpec with_camera() {
  test::RecordingSpec spec = testing::SidebarFixture::eight_seconds();
  spec.camera = true;
  return spec;
}

TEST(SidebarTabsLive, ASpringPickedAndTunedThenUndoneAndAChapterRenamed) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  testing::SidebarFixture f(with_camera());
  ASSERT_TRUE(f.editor_);
  f.editor().sidebar_section = Tab::Cursor;
  // The project is replaced in place by undo, so this stays the project's.
  project::Config& config = f.editor().session.package.project.config;
  ASSERT_TRUE(f.editor().session.camera) << "the fixture records a camera";
  ASSERT_FALSE(f.editor().session.input_timeline.keystrokes.empty());
  project::write_scene_chapters(f.scene(), {{"c1", "Welcome", 0, std::nullopt, {}},
                                            {"c2", "The tour", 3000, std::nullopt, {}},
                                            {"c3", "Wrap-up", 6000, std::nullopt, {}}});
  app::editor_after_edit(f.editor());
  app::editor_save_project(f.editor(), app::SaveForm::WithFeedback);
  f.editor().undo_history.clear();
  const fs::path project_file = f.editor().package_path() / "project.json";
  const std::string original = test::read_text(project_file);

  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  // The editor's Ctrl+Z and Ctrl+S, and a stand-in for its tab strip beside
  // the sidebar.
  const auto body = [&] {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_Z, false)) app::editor_undo(f.editor());
    if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_S, false)) {
      app::editor_save_project(f.editor(), app::SaveForm::WithFeedback);
    }
    f.draw();
    ImGui::SetCursorScreenPos({kSidebarAt.x + kSidebarSize.x + 20, kSidebarAt.y});
    if (ImGui::Button("General tab")) f.editor().sidebar_section = Tab::General;
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    return testing::desktop_frames_until(**window, body, done);
  };
  const auto screen = platform::x11_screenshot_service(services.display);
  fs::create_directories(fs::current_path() / "screenshots");
  const auto shoot = [&](const char* name) {
    for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
    auto page = (*window)->screenshot(name, 380, 660, body, *screen);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  };
  const std::pair<int, int> corner = (*window)->position();
  const auto at = [&](ImVec2 p) {
    return std::to_string(corner.first + static_cast<int>(p.x)) + " " +
           std::to_string(corner.second + static_cast<int>(p.y));
  };
  const auto rect_of = [&](ImGuiID id) {
    return inspector_item_rect(id, [&] { (*window)->draw_with_desktop_input(body); });
  };
  // Press and release as separate events, each seen by a frame.
  const auto click_at = [&](ImVec2 p) {
    xdotool("mousemove --sync " + at({p.x + 1, p.y}) + " mousemove --sync " + at(p));
    xdotool("mousedown 1");
    ASSERT_TRUE(frames_until([&] { return ImGui::GetIO().MouseDown[0]; }));
    xdotool("mouseup 1");
    ASSERT_TRUE(frames_until([&] { return !ImGui::GetIO().MouseDown[0]; }));
  };
  const auto chord = [&](const char* keys, const std::function<bool()>& done) {
    xdotool(std::string("keydown ") + keys);
    const bool seen = frames_until(done);
    xdotool(std::string("keyup ") + keys);
    // A frame with the keys up, so that the next chord is a new press.
    return frames_until([&] { return !ImGui::GetIO().KeyCtrl; }) && seen;
  };

  // "Rapid", then its Rigidity dragged to 400.
  f.editor().sidebar_section = Tab::Animations;
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  const std::optional<ImRect> rapid = rect_of(inspector_item_id({"animations-tab", "cursor-spring", 2, "Rapid"}));
  ASSERT_TRUE(rapid) << "no Rapid";
  // A click beside the sidebar gives the window the pointer and the keyboard.
  xdotool("mousemove --sync " + at({600, 500}) + " click 1");
  click_at({rapid->Min.x + 8, (rapid->Min.y + rapid->Max.y) * 0.5f});
  ASSERT_TRUE(frames_until([&] {
    return config.animations.mouseMovementSpring && config.animations.mouseMovementSpring->stiffness == 530;
  }));
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  const std::optional<ImRect> slider =
      rect_of(labeled_slider_id({"animations-tab", "cursor-spring-sliders"}, "Rigidity"));
  ASSERT_TRUE(slider) << "no Rigidity slider";
  // Ctrl+click makes the slider a number field: 400 typed and Return.
  // (Under the test's X server the pointer does not move while a button is
  // held after an earlier click, so a drag cannot be driven here; the
  // headless test drags.)
  const auto stiffness = [&] { return config.animations.mouseMovementSpring->stiffness; };
  xdotool("keydown ctrl");
  ASSERT_TRUE(frames_until([&] { return ImGui::GetIO().KeyCtrl; }));
  click_at({slider->Min.x + 40, (slider->Min.y + slider->Max.y) * 0.5f});
  xdotool("keyup ctrl");
  ASSERT_TRUE(frames_until([&] { return !ImGui::GetIO().KeyCtrl && ImGui::GetActiveID() != 0; }))
      << "the slider took no typing";
  xdotool("key ctrl+a BackSpace");
  xdotool("type --delay 40 400");
  ASSERT_TRUE(frames_until([&] { return stiffness() == 400; })) << stiffness();
  xdotool("keydown Return");
  frames_until([&] { return ImGui::GetActiveID() == 0; });
  xdotool("keyup Return");
  ASSERT_TRUE(frames_until([&] { return !f.editor().slider_gesture; })) << "the field is still open";
  EXPECT_EQ(f.editor().undo_history.size(), 2u) << "the pick and the typed value";

  // A title typed into a chapter row, then a click on another tab: one step.
  f.editor().sidebar_section = Tab::Chapters;
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  const std::optional<ImRect> time = rect_of(inspector_item_id({"chapters-tab", "c2", "row", "00:03"}));
  const std::optional<ImRect> trash = rect_of(inspector_item_id(
      {"chapters-tab", "c2", "row", static_cast<int>(ui::IconKind::Trash), "Remove this chapter"}));
  ASSERT_TRUE(time && trash);
  click_at({(time->Max.x + trash->Min.x) * 0.5f, (time->Min.y + time->Max.y) * 0.5f});
  ASSERT_TRUE(frames_until([&] { return f.editor().selected_chapter == "c2"; })) << "the title field took no focus";
  xdotool("type --delay 40 ' of it'");
  const auto title = [&] { return project::read_scene_chapters(f.scene()).at(1).title; };
  ASSERT_TRUE(frames_until([&] { return title() == "The tour of it"; })) << title();
  EXPECT_EQ(f.editor().undo_history.size(), 2u) << "typing takes no step";
  click_at({kSidebarAt.x + kSidebarSize.x + 40, kSidebarAt.y + 10});
  ASSERT_TRUE(frames_until([&] { return f.editor().sidebar_section == Tab::General; }));
  ASSERT_TRUE(frames_until([&] { return !f.editor().chapter_title_snapshot; }));
  EXPECT_EQ(f.editor().undo_history.size(), 3u);
  app::editor_undo(f.editor());
  EXPECT_EQ(title(), "The tour");

  // Saved with the spring, then both spring steps undone: the bytes saved
  // before (but the save time).
  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  const std::string saved = test::read_text(project_file);
  EXPECT_NE(saved.find("\"stiffness\": 400"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"damping\": 40"), std::string::npos) << saved;
  ASSERT_TRUE(chord("ctrl+z", [&] { return f.editor().undo_history.size() == 1; }));
  ASSERT_TRUE(chord("ctrl+z", [&] { return f.editor().undo_history.empty(); }));
  ASSERT_TRUE(chord("ctrl+s", [&] { return !f.editor().dirty; }));
  EXPECT_EQ(without_save_time(test::read_text(project_file)), without_save_time(original));

  // The tabs as they look (taken last: pointer moves stop reaching the window
  // after a screenshot). The Regular tile with the recording's arrow, then
  // with the placeholder once that picture is gone.
  f.editor().sidebar_section = Tab::Cursor;
  const fs::path arrow = project::package_recording_dir(f.editor().session.package) / "cursors" / "arrow.png";
  ASSERT_TRUE(fs::is_regular_file(arrow));
  shoot("sidebar-cursor");
  ImGui::SetScrollY(testing::inspector_window(), 560);
  shoot("sidebar-cursor-lower");
  ImGui::SetScrollY(testing::inspector_window(), 0);
  fs::rename(arrow, arrow.string() + ".away");
  shoot("sidebar-cursor-placeholder");
  fs::rename(arrow.string() + ".away", arrow);
  config.device.enableMockup = true;
  config.device.frameKey = "phone-silver";
  f.editor().sidebar_section = Tab::Device;
  shoot("sidebar-device-frame");
  config.device = project::DeviceConfig{};
  f.editor().sidebar_section = Tab::CameraLayout;
  shoot("sidebar-camera-layout");
  f.editor().sidebar_section = Tab::Shortcuts;
  shoot("sidebar-shortcuts");
  f.editor().session.input_timeline.keystrokes.clear();
  shoot("sidebar-shortcuts-no-keystrokes");
  f.editor().sidebar_section = Tab::Chapters;
  shoot("sidebar-chapters");
  f.editor().sidebar_section = Tab::Animations;
  shoot("sidebar-animations");
  config.animations.mouseMovementSpring.reset();
  shoot("sidebar-animations-no-cursor-spring");
}

}  // namespace
}  // namespace kr::studio
