// Editing on the canvas in a real window on the test's X server, in a plain
// frame standing in for the editor's (its Ctrl+Z included), driven with
// xdotool: a selected title's outline, the title rewritten in place, a
// mask's frames, the crop applied with Enter. Each step's Ctrl+Z gives back
// the document byte for byte. (Pointer drags are the widget driver's tests.)
// Screenshots go to "screenshots/canvas-edit-*.png".

#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/testing/agent_run_test_support.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/crop_edit_rules.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/timeline/insert_commands.hpp"
#include "studio/editor/editor_canvas.hpp"
#include "studio/live_test_support.hpp"
#include "ui/widget_host.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::xdotool;
using ui::gallery::GalleryWindow;

constexpr app::PointRect kRegion{0, 0, 1000, 700};
constexpr app::PointRect kAvailable{0, 38, 1000, 662};

class EditLive {
 public:
  EditLive(GalleryWindow& window, app::EditorState& editor, const platform::ScreenshotService& screen)
      : window_(window), editor_(editor), screen_(screen) {}

  // The canvas, and Ctrl+Z as the editor frame binds it.
  void body() {
    for (const bool down : ImGui::GetIO().KeysDown) {
      if (down) {
        ++keys_seen_;
        break;
      }
    }
    editor_canvas(editor_, kRegion);
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Z), false)) app::editor_undo(editor_);
  }
  std::function<void()> drawer() {
    return [this] { body(); };
  }
  bool frames_until(const std::function<bool()>& done) {
    return testing::desktop_frames_until(window_, drawer(), done);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) window_.draw_with_desktop_input(drawer());
  }
  void shoot(const char* name) {
    auto page = window_.screenshot(name, static_cast<int>(kRegion.width), static_cast<int>(kRegion.height), drawer(),
                                   screen_);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  }
  std::string at(ImVec2 p) {
    const auto [wx, wy] = window_.position();
    return std::to_string(wx + static_cast<int>(std::lround(p.x))) + " " +
           std::to_string(wy + static_cast<int>(std::lround(p.y)));
  }
  void focus() {
    xdotool("mousemove --sync " + at({990, 16}) + " click 1");
    ASSERT_TRUE(frames_until([] { return !ImGui::GetIO().MouseDown[0]; }));
    frames(3);
  }
  // Puts the pointer on `p`; the areas take the pointer from the next frame
  // on.
  void point_at(ImVec2 p) {
    xdotool("mousemove --sync " + at(p));
    ASSERT_TRUE(frames_until([&] {
      const ImVec2 seen = ImGui::GetIO().MousePos;
      return std::abs(seen.x - p.x) < 1.5f && std::abs(seen.y - p.y) < 1.5f;
    })) << "the window sees the pointer at " << ImGui::GetIO().MousePos.x << "," << ImGui::GetIO().MousePos.y;
    frames(3);
  }
  // A key held for a few frames, so the frame sees it down.
  void key(const std::string& keys) {
    const std::size_t seen = keys_seen_;
    xdotool("keydown " + keys);
    ASSERT_TRUE(frames_until([&] { return keys_seen_ > seen; })) << keys << " arrives";
    xdotool("keyup " + keys);
    frames(2);
  }
  app::PointRect picture() const {
    return app::canvas_picture_rect(kAvailable, {editor_.canvas.texture.width(), editor_.canvas.texture.height()},
                                    editor_.preview_scale);
  }
  app::CanvasMapping mapping() const {
    return {picture(), double(editor_.canvas.texture.width()), double(editor_.canvas.texture.height())};
  }

 private:
  GalleryWindow& window_;
  app::EditorState& editor_;
  const platform::ScreenshotService& screen_;
  std::size_t keys_seen_ = 0;
};

TEST(CanvasEditLive, TitleMaskAndCropEditedWithThePointerAndUndoneByteForByte) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::AgentEditorFixture f;
  app::EditorState& editor = f.editor();
  ASSERT_TRUE(editor.compositor);
  editor.playhead_ms = 1000;
  testing::CanvasLiveWindow live_window(services.display, editor);
  ASSERT_TRUE(live_window.ok()) << live_window.error();
  auto* const window = &live_window.window();
  const auto* const screen = &live_window.screen();
  EditLive live(**window, editor, *screen);
  ASSERT_TRUE(live.frames_until([&] { return editor.canvas.texture.id() != 0; }));
  live.frames(8);
  // A click on the empty end of the top row gives the window the focus, so
  // it follows the pointer from then on.
  live.focus();
  const auto written = [&] { return app::testing::written(editor); };
  std::vector<project::Track> tracks;
  const auto item = [&](const std::string& id) -> const project::Clip& {
    tracks = project::read_scene_tracks(editor.session.package.project.scenes.front());
    return *project::find_track_clip(tracks, id);
  };

  // A title, selected: its outline.
  app::run_insert_command(editor, app::InsertEntry::TitleOverVideo);
  const std::string title = *editor.selected_layer_item;
  ASSERT_TRUE(live.frames_until([&] { return editor.session.tracks.item_rects.contains(title); }));
  live.frames(3);
  const std::string opened = written();
  const std::size_t steps = editor.undo_history.size();
  const auto r = editor.session.tracks.item_rects.at(title);
  const app::PointRect drawn = live.mapping().pixels_to_points({r.x, r.y, r.w, r.h});
  const ImVec2 centre{drawn.x + drawn.width / 2, drawn.y + drawn.height / 2};
  live.shoot("canvas-edit-title-selected");

  // Rewritten in place: a click on the selected title, "Hello", Escape: one
  // step, and Ctrl+Z gives the document back. (The double-click on an
  // unselected title is the widget driver's test.)
  const std::string words = item(title).text->content;
  live.point_at(centre);
  xdotool("click 1");
  ASSERT_TRUE(live.frames_until([&] { return editor.inline_title.has_value(); }))
      << "playing " << editor.playing << ", selected " << editor.selected_layer_item.value_or("none") << ", pointer "
      << ImGui::GetIO().MousePos.x << "," << ImGui::GetIO().MousePos.y << " centre " << centre.x << "," << centre.y;
  live.frames(3);
  live.key("End");
  xdotool("type --delay 60 Hello");
  ASSERT_TRUE(live.frames_until([&] { return item(title).text->content == words + "Hello"; }))
      << item(title).text->content;
  live.shoot("canvas-edit-inline");
  live.key("Escape");
  EXPECT_FALSE(editor.inline_title);
  EXPECT_EQ(editor.undo_history.size(), steps + 1);
  live.key("ctrl+z");
  EXPECT_EQ(written(), opened);

  // A mask selected at the playhead: its box framed.
  app::run_insert_command(editor, app::InsertEntry::BlurMask);
  ASSERT_TRUE(editor.selected_mask);
  live.frames(4);
  live.shoot("canvas-edit-mask");
  live.key("ctrl+z");
  EXPECT_EQ(written(), opened);

  // The crop, its right edge pulled in by a fifth (the pointer's drag is
  // the widget driver's test), shown with the dimming, then Enter applies
  // it as one step.
  app::open_crop_dialog(editor);
  ASSERT_TRUE(live.frames_until([&] { return !app::canvas_needs_render(editor); }));
  live.frames(3);
  const app::PointRect cp = live.picture();
  app::press_crop(*editor.crop_dialog, cp, {cp.x + cp.width - 5, cp.y + cp.height / 2});
  app::drag_crop(*editor.crop_dialog, cp, {cp.x + cp.width * 0.8f - 5, cp.y + cp.height / 2});
  live.shoot("canvas-edit-crop");
  editor.crop_dialog->dragging = false;
  live.key("Return");
  ASSERT_FALSE(editor.crop_dialog);
  EXPECT_NEAR(editor.session.package.project.config.crop.rect01.width, 0.8, 0.01);
  EXPECT_EQ(editor.undo_history.size(), steps + 1);
  live.key("ctrl+z");
  EXPECT_EQ(written(), opened);
}

}  // namespace
}  // namespace kr::studio
