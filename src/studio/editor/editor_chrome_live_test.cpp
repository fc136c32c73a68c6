// The editor's header, top bar, tab strip, sidebar card and transport in a
// real window on the test's X server, inside a plain frame standing in for
// the editor's (a header band, the sidebar on the right, the main view at
// the bottom and the canvas in the middle), driven with xdotool: the project
// renamed by typing into the header, then Undo and Redo clicked. Each state
// is read off the screen into "screenshots/chrome-*.png".

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "update/update_state.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/editor/undoable_edits.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/services/prefs.hpp"
#include "studio/editor/chrome_test_support.hpp"
#include "studio/editor/editor_header.hpp"
#include "studio/editor/editor_regions.hpp"
#include "studio/live_test_support.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::xdotool;
using ui::gallery::GalleryWindow;

constexpr float kWidth = 1000;
constexpr float kHeight = 700;
constexpr float kHeader = 56;
constexpr float kSidebar = 400;
constexpr float kMainTop = 440;

// The stand-in editor frame: the App's frame with the four regions drawn by
// its editor hook, so that the shell takes a renamed package as it does in
// the program.
class ChromeLive {
 public:
  ChromeLive(GalleryWindow& window, app::testing::EditorApp& shell, const platform::ScreenshotService& screen)
      : window_(window), shell_(shell), screen_(screen) {
    shell_.app.hooks.draw_editor = [this](app::App& app, app::Frame&, app::EditorState& editor) {
      bool leave = false;
      region("##header", {0, 0, kWidth, kHeader}, [&](const app::PointRect& r) {
        header_window = ImGui::GetCurrentWindow();
        editor_header(app, editor, leave, r);
      });
      region("##canvas", {0, kHeader, kWidth - kSidebar, kMainTop - kHeader},
             [&](const app::PointRect& r) { editor_canvas_region(app, editor, r); });
      region("##sidebar", {kWidth - kSidebar, kHeader, kSidebar, kMainTop - kHeader}, [&](const app::PointRect& r) {
        sidebar_window = ImGui::GetCurrentWindow();
        editor_sidebar(editor, r);
      });
      region("##main", {0, kMainTop, kWidth, kHeight - kMainTop}, [&](const app::PointRect& r) {
        main_window = ImGui::GetCurrentWindow();
        editor_main_view(editor, r);
      });
      return leave;
    };
  }

  std::function<void()> drawer() {
    return [this] { shell_.frame(); };
  }
  bool frames_until(const std::function<bool()>& done) {
    return testing::desktop_frames_until(window_, drawer(), done);
  }
  void shoot(const char* name, float height = kHeight) {
    auto page = window_.screenshot(name, static_cast<int>(kWidth), static_cast<int>(height), drawer(), screen_);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  }
  // Where `id` of `window` lies on the screen.
  std::optional<ImVec2> centre_of(ImGuiWindow* window, ImGuiID id) {
    const auto rect = testing::item_rect_in(window, id, [&] { window_.draw_with_desktop_input(drawer()); });
    if (!rect) return std::nullopt;
    return rect->GetCenter();
  }
  void click(ImVec2 at) {
    const auto [wx, wy] = window_.position();
    const int sx = wx + static_cast<int>(at.x);
    const int sy = wy + static_cast<int>(at.y);
    xdotool("mousemove --sync " + std::to_string(sx + 2) + " " + std::to_string(sy) + " mousemove --sync " +
            std::to_string(sx) + " " + std::to_string(sy));
    window_.draw_with_desktop_input(drawer());
    window_.draw_with_desktop_input(drawer());
    xdotool("click 1");
  }

  ImGuiWindow* header_window = nullptr;
  ImGuiWindow* sidebar_window = nullptr;
  ImGuiWindow* main_window = nullptr;

 private:
  static void region(const char* name, const app::PointRect& r,
                     const std::function<void(const app::PointRect&)>& body) {
    ImGui::SetCursorScreenPos({r.x, r.y});
    ImGui::BeginChild(name, {r.width, r.height}, false, ImGuiWindowFlags_NoScrollbar);
    body(r);
    ImGui::EndChild();
  }

  GalleryWindow& window_;
  app::testing::EditorApp& shell_;
  const platform::ScreenshotService& screen_;
};

TEST(EditorChromeLive, RenamingUndoingAndTheBarsOnScreen) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::EditorApp shell;
  app::EditorState& editor = shell.editor();
  editor.sidebar_section = app::SidebarSection::General;
  editor.playhead_ms = 1250;
  shell.app.prefs.recent = {shell.package};
  app::save_prefs(shell.app.prefs);
  testing::CanvasLiveWindow live_window(services.display, editor);
  ASSERT_TRUE(live_window.ok()) << live_window.error();
  auto* const window = &live_window.window();
  const auto* const screen = &live_window.screen();
  ChromeLive live(**window, shell, *screen);
  ASSERT_TRUE(live.frames_until([&] { return editor.canvas.texture.id() != 0; }));
  for (int i = 0; i < 8; ++i) (*window)->draw_with_desktop_input(live.drawer());

  // The whole frame, then the header with each badge.
  editor.dirty = true;
  live.shoot("chrome-editor");
  editor.dirty = false;
  update::set_update_state(update::UpdateState::Available{"1.3", "https://example.org/1.3"});
  live.shoot("chrome-header-update", kHeader);
  update::set_update_state(update::UpdateState::Ready{"1.3"});
  live.shoot("chrome-header-restart", kHeader);
  update::set_update_state(update::UpdateState::InstallFailed{"1.3", "https://example.org/1.3", "no pkexec"});
  live.shoot("chrome-header-failed", kHeader);
  update::set_update_state(update::UpdateState::Idle{});

  // Clicking the name, typing a new one and Enter renames the folder.
  const auto rename_text = [&]() -> std::optional<std::string>& { return header_rename_text(editor); };
  const fs::path old_folder = editor.package_path();
  live.click({kWidth / 2, kHeader / 2});
  ASSERT_TRUE(live.frames_until([&] { return rename_text().has_value(); }));
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(live.drawer());
  xdotool("type --delay 20 'Demo 1.2 <final>'");
  ASSERT_TRUE(live.frames_until([&] { return rename_text() == "Demo 1.2 <final>"; }))
      << rename_text().value_or("(closed)");
  live.shoot("chrome-rename-field", kHeader);
  // Held down across frames, so that the frame sees the press.
  xdotool("keydown Return");
  const bool closed = live.frames_until([&] { return !rename_text(); });
  xdotool("keyup Return");
  ASSERT_TRUE(closed);
  const fs::path renamed = old_folder.parent_path() / "Demo 12 final.kestrova";
  EXPECT_EQ(editor.package_path(), renamed);
  EXPECT_FALSE(fs::exists(old_folder));
  ASSERT_TRUE(fs::exists(renamed / "project.json"));
  EXPECT_NE(core::read_file(renamed / "project.json").value_or("").find("\"Demo 12 final\""), std::string::npos);
  const auto prefs_text = core::read_file(*app::prefs_path());
  ASSERT_TRUE(prefs_text);
  const app::Prefs prefs = app::load_prefs();
  ASSERT_FALSE(prefs.recent.empty()) << *prefs_text;
  EXPECT_EQ(prefs.recent.front(), renamed) << *prefs_text;
  live.shoot("chrome-renamed", kHeader);

  // An edit, then Undo and Redo clicked: the saved documents are the same
  // bytes as before and after the edit.
  const fs::path project_file = renamed / "project.json";
  app::editor_save_project(editor, app::SaveForm::WithFeedback);
  const std::string before = testing::without_save_time(*core::read_file(project_file));
  app::set_background_image(editor, "sky.png");
  app::editor_save_project(editor, app::SaveForm::WithFeedback);
  const std::string after = testing::without_save_time(*core::read_file(project_file));
  ASSERT_NE(before, after);
  const auto undo = live.centre_of(
      live.header_window, testing::icon_button_id(live.header_window, ui::IconKind::Undo, "Undo (Ctrl+Z)"));
  const auto redo = live.centre_of(live.header_window, testing::icon_button_id(live.header_window, ui::IconKind::Redo,
                                                                               "Redo (Ctrl+Shift+Z)"));
  ASSERT_TRUE(undo && redo);
  live.click(*undo);
  ASSERT_TRUE(live.frames_until([&] { return !editor.redo_history.empty(); }));
  app::editor_save_project(editor, app::SaveForm::WithFeedback);
  EXPECT_EQ(testing::without_save_time(*core::read_file(project_file)), before);
  live.click(*redo);
  ASSERT_TRUE(live.frames_until([&] { return editor.redo_history.empty(); }));
  app::editor_save_project(editor, app::SaveForm::WithFeedback);
  EXPECT_EQ(testing::without_save_time(*core::read_file(project_file)), after);

  // The transport: "⏭" puts the playhead exactly at the end.
  const auto to_end = live.centre_of(live.main_window, live.main_window->GetID("\xE2\x8F\xAD"));
  ASSERT_TRUE(to_end);
  live.click(*to_end);
  ASSERT_TRUE(live.frames_until([&] { return editor.playhead_ms == editor.timeline_end_ms(); }));
  live.shoot("chrome-transport-end");
}

}  // namespace
}  // namespace kr::studio
