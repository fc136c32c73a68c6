// Editing on the canvas in a real window on the test's X server, in a plain
// frame standing in for the editor's (its Ctrl+Z included), driven with
// xdotool: a title dragged and rewritten in place, a mask's box dragged,
// the crop dragged and applied with Enter, and Ctrl+Z in the middle of a
// drag. Each step's Ctrl+Z gives back the document byte for byte.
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
#include "app/agent/agent_run_test_support.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/insert_commands.hpp"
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
  void move(ImVec2 p) {
    xdotool("mousemove --sync " + at(p));
    frames(2);
  }
  // Presses at `from` and moves in steps to `to`, drawing frames between,
  // and lets go unless `hold`.
  void drag(ImVec2 from, ImVec2 to, bool hold = false) {
    move({from.x + 1, from.y});
    move(from);
    xdotool("mousedown 1");
    frames(2);
    for (int i = 1; i <= 4; ++i) move({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    if (hold) return;
    xdotool("mouseup 1");
    frames(3);
  }
  // A key held for a few frames, so the frame sees it down.
  void key(const std::string& keys) {
    xdotool("keydown " + keys);
    frames(2);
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
};

TEST(CanvasEditLive, TitleMaskAndCropEditedWithThePointerAndUndoneByteForByte) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::AgentEditorFixture f;
  app::EditorState& editor = f.editor();
  ASSERT_TRUE(editor.compositor);
  editor.playhead_ms = 1000;
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  struct TextureFirst {
    app::EditorState& editor;
    ~TextureFirst() { editor.canvas.texture.reset(); }
  } texture_first{editor};
  const auto screen = platform::x11_screenshot_service(services.display);
  fs::create_directories(fs::current_path() / "screenshots");
  EditLive live(**window, editor, *screen);
  ASSERT_TRUE(live.frames_until([&] { return editor.canvas.texture.id() != 0; }));
  live.frames(8);
  const auto written = [&] { return app::testing::written(editor); };
  std::vector<project::Track> tracks;
  const auto item = [&](const std::string& id) -> const project::Clip& {
    tracks = project::read_scene_tracks(editor.session.package.project.scenes.front());
    return *project::find_track_clip(tracks, id);
  };

  // A title dragged up and to the right.
  app::run_insert_command(editor, app::InsertEntry::TitleOverVideo);
  const std::string title = *editor.selected_layer_item;
  ASSERT_TRUE(live.frames_until([&] { return editor.session.tracks.item_rects.contains(title); }));
  live.frames(3);
  std::string opened = written();
  std::size_t steps = editor.undo_history.size();
  const auto centre = [&] {
    const auto& r = editor.session.tracks.item_rects.at(title);
    const app::PointRect p = live.mapping().pixels_to_points({r.x, r.y, r.w, r.h});
    return ImVec2{p.x + p.width / 2, p.y + p.height / 2};
  };
  const project::Point start = item(title).text->position01;
  const app::PointRect p = live.picture();
  ImVec2 from = centre();
  live.drag(from, {from.x + p.width * 0.2f, from.y - p.height * 0.2f});
  ASSERT_TRUE(live.frames_until([&] { return !editor.canvas_item_drag; }));
  EXPECT_NEAR(item(title).text->position01.x, start.x + 0.2, 0.01);
  EXPECT_NEAR(item(title).text->position01.y, start.y - 0.2, 0.01);
  EXPECT_EQ(editor.undo_history.size(), steps + 1);
  live.move({5, 45});
  live.shoot("canvas-edit-title-selected");
  live.key("ctrl+z");
  EXPECT_EQ(written(), opened);

  // Ctrl+Z in the middle of a drag: the drag is one step, taken back, and
  // the rest of the drag changes nothing.
  from = centre();
  live.drag(from, {from.x + 60, from.y}, true);
  ASSERT_TRUE(editor.canvas_item_drag);
  live.key("ctrl+z");
  EXPECT_EQ(written(), opened);
  const std::size_t redo = editor.redo_history.size();
  live.move({from.x + 120, from.y});
  xdotool("mouseup 1");
  live.frames(3);
  EXPECT_EQ(written(), opened);
  EXPECT_EQ(editor.undo_history.size(), steps);
  EXPECT_EQ(editor.redo_history.size(), redo);

  // Rewritten in place: a double-click, "Hello", Escape.
  const std::string words = item(title).text->content;
  editor.selected_layer_item.reset();
  from = centre();
  live.move(from);
  xdotool("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(live.frames_until([&] { return editor.inline_title.has_value(); }));
  live.frames(3);
  xdotool("key End");
  live.frames(2);
  xdotool("type --delay 60 Hello");
  ASSERT_TRUE(live.frames_until([&] { return item(title).text->content == words + "Hello"; }))
      << item(title).text->content;
  live.shoot("canvas-edit-inline");
  live.key("Escape");
  EXPECT_FALSE(editor.inline_title);
  EXPECT_EQ(editor.undo_history.size(), steps + 1);
  live.key("ctrl+z");
  EXPECT_EQ(written(), opened);

  // A mask's box: its left edge dragged to the left stores whole pixels.
  app::run_insert_command(editor, app::InsertEntry::BlurMask);
  ASSERT_TRUE(editor.selected_mask);
  live.frames(4);
  opened = written();
  steps = editor.undo_history.size();
  const auto box = [&] { return editor.session.package.project.scenes.front().masks.back().bounds.front(); };
  const project::Rect before = box();
  const auto& screen_rect = editor.session.frame_state.screen_rect;
  const double s = live.mapping().scale();
  const float left = p.x + float((screen_rect.x + before.x / 160 * screen_rect.width) * s);
  const float middle = p.y + float((screen_rect.y + (before.y + before.height / 2) / 90 * screen_rect.height) * s);
  live.drag({left, middle}, {left - 60, middle}, true);
  live.shoot("canvas-edit-mask");
  xdotool("mouseup 1");
  live.frames(3);
  EXPECT_LT(box().x, before.x);
  EXPECT_EQ(box().x, std::round(box().x));
  EXPECT_EQ(box().x + box().width, before.x + before.width);
  EXPECT_EQ(editor.undo_history.size(), steps + 1);
  live.key("ctrl+z");
  EXPECT_EQ(written(), opened);

  // The crop: the right edge dragged in, Enter applies.
  editor.selected_mask.reset();
  app::open_crop_dialog(editor);
  ASSERT_TRUE(live.frames_until([&] { return !app::canvas_needs_render(editor); }));
  live.frames(3);
  const app::PointRect cp = live.picture();
  const ImVec2 right{cp.x + cp.width, cp.y + cp.height / 2};
  live.drag(right, {right.x - cp.width * 0.2f, right.y}, true);
  live.shoot("canvas-edit-crop");
  xdotool("mouseup 1");
  live.frames(3);
  live.key("Return");
  ASSERT_FALSE(editor.crop_dialog);
  EXPECT_NEAR(editor.session.package.project.config.crop.rect01.width, 0.8, 0.01);
  EXPECT_EQ(editor.undo_history.size(), steps + 1);
  live.key("ctrl+z");
  EXPECT_EQ(written(), opened);
}

}  // namespace
}  // namespace kr::studio
