// The canvas in a real window on the test's X server, in a plain frame
// standing in for the editor's: the styled frame with its tools, a short
// canvas with "More tools", a zoomed frame, the raw frame while cropping,
// and the quality and microphone menus opened with the pointer (xdotool).
// Each is read off the screen into "screenshots/canvas-*.png"; a pixel on the
// screen is compared with the compositor's own frame.

#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "project/document/zoom.hpp"
#include "app/testing/agent_run_test_support.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "studio/editor/editor_canvas.hpp"
#include "studio/editor/preview_picture.hpp"
#include "studio/live_test_support.hpp"
#include "ui/widget_host.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using testing::xdotool;
using ui::gallery::GalleryWindow;

constexpr float kRowBottom = 38;  // the crop and view row and the space under it

// The popup open on top, or null.
ImGuiWindow* top_popup() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
}

class CanvasLive {
 public:
  CanvasLive(GalleryWindow& window, app::EditorState& editor, const platform::ScreenshotService& screen)
      : window_(window), editor_(editor), screen_(screen) {}

  app::PointRect region{0, 0, 1000, 700};

  void body() { editor_canvas(editor_, region); }
  std::function<void()> drawer() {
    return [this] { body(); };
  }
  bool frames_until(const std::function<bool()>& done) {
    return testing::desktop_frames_until(window_, drawer(), done);
  }
  // The region, `below` points more under it (for a menu that opens low).
  void shoot(const char* name, float below = 0) {
    auto page = window_.screenshot(name, static_cast<int>(region.width), static_cast<int>(region.height + below),
                                   drawer(), screen_);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, fs::current_path() / "screenshots"));
  }
  // Clicks at a window point with the desktop's pointer.
  void click(float x, float y) {
    const auto [wx, wy] = window_.position();
    const int sx = wx + static_cast<int>(x);
    const int sy = wy + static_cast<int>(y);
    xdotool("mousemove --sync " + std::to_string(sx + 2) + " " + std::to_string(sy) + " mousemove --sync " +
            std::to_string(sx) + " " + std::to_string(sy));
    window_.draw_with_desktop_input(drawer());
    window_.draw_with_desktop_input(drawer());
    xdotool("click 1");
  }
  // The quality button's centre: after the aspect button, Crop and the two
  // size buttons of the row (the row's widgets are measured as they draw).
  ImVec2 quality_button() {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const std::string aspect = app::aspect_button_label(editor_.session.package.project.config.output.aspectRatio);
    float x = region.x + 8 + ui::text_width(aspect, 14) + 64 + gap + ui::text_width("Crop", 14) + 46 + gap;
    x += 8 + 32 + gap + 32 + gap;
    return {x + 20, region.y + 16};
  }

 private:
  GalleryWindow& window_;
  app::EditorState& editor_;
  const platform::ScreenshotService& screen_;
};

TEST(EditorCanvasLive, ThePreviewItsToolsAndMenusOnScreen) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::AgentEditorFixture f;
  app::EditorState& editor = f.editor();
  ASSERT_TRUE(editor.compositor);
  editor.playhead_ms = 1000;
  testing::CanvasLiveWindow live_window(services.display, editor);
  ASSERT_TRUE(live_window.ok()) << live_window.error();
  auto* const window = &live_window.window();
  const auto* const screen = &live_window.screen();
  CanvasLive live(**window, editor, *screen);
  ASSERT_TRUE(live.frames_until([&] { return editor.canvas.texture.id() != 0; }))
      << (editor.notice ? editor.notice->text : "no notice") << ", renders " << editor.canvas.renders;
  // Past the seventh frame: the window growth is behind us.
  for (int i = 0; i < 8; ++i) (*window)->draw_with_desktop_input(live.drawer());

  // The styled frame with all six tools.
  ASSERT_EQ(app::canvas_tool_bar_layout({0, kRowBottom, 1000, 700 - kRowBottom}).slots.size(), 6u);
  live.shoot("canvas-styled");

  // A pixel on the screen is the compositor's own, within 2 of 255.
  {
    const auto frame_size = std::pair{editor.canvas.texture.width(), editor.canvas.texture.height()};
    const app::PointRect available{0, kRowBottom, 1000, 700 - kRowBottom};
    const app::PointRect picture = app::canvas_picture_rect(available, frame_size, editor.preview_scale);
    auto pixels = [&] {
      const GuiContextReleased released;
      return render::read_back_frame(*editor.compositor);
    }();
    ASSERT_TRUE(pixels) << pixels.error().text();
    const auto [wx, wy] = (*window)->position();
    // A point of the padding around the screen, near the picture's top.
    const float px = picture.x + picture.width * 0.5f;
    const float py = picture.y + picture.height * 0.03f;
    (*window)->draw_with_desktop_input(live.drawer());
    const auto shot = screen->capture_display_screenshot(wx + static_cast<int>(px), wy + static_cast<int>(py), 1, 1);
    ASSERT_TRUE(shot);
    const auto fx = static_cast<std::size_t>((px + 0.5f - picture.x) / picture.width * frame_size.first);
    const auto fy = static_cast<std::size_t>((py + 0.5f - picture.y) / picture.height * frame_size.second);
    for (int c = 0; c < 3; ++c) {
      int low = 255;
      int high = 0;
      for (std::size_t dy = fy - 2; dy <= fy + 2; ++dy) {
        for (std::size_t dx = fx - 2; dx <= fx + 2; ++dx) {
          const int v = (*pixels)[(dy * frame_size.first + dx) * 4 + static_cast<std::size_t>(c)];
          low = std::min(low, v);
          high = std::max(high, v);
        }
      }
      EXPECT_GE(shot->rgba[static_cast<std::size_t>(c)] + 2, low) << "channel " << c;
      EXPECT_LE(shot->rgba[static_cast<std::size_t>(c)], high + 2) << "channel " << c;
    }
  }

  // A zoomed frame shows its factor.
  undoable_edit(editor, [&] {
    project::Zoom zoom = project::new_manual_zoom(0, 6000, 2, 0.5, 0.5);
    zoom.id = "zoom-live";
    editor.session.package.project.scenes.front().zooms.push_back(zoom);
  });
  editor.playhead_ms = 3000;
  ASSERT_TRUE(live.frames_until([&] {
    const auto zoom = app::canvas_zoom_indicator(editor.session.frame_state);
    return zoom && zoom->label == "2.0\u00d7";
  }));
  live.shoot("canvas-zoomed");

  // Crop mode: the raw recording at its own shape.
  app::open_crop_dialog(editor);
  ASSERT_TRUE(live.frames_until([&] { return !app::canvas_needs_render(editor); }));
  EXPECT_EQ(editor.canvas.texture.width(), 1920u);
  live.shoot("canvas-crop");
  app::cancel_crop_dialog(editor);

  // "Performance" chosen with the pointer renders 720 rows.
  const ImVec2 quality = live.quality_button();
  live.click(quality.x, quality.y);
  ASSERT_TRUE(live.frames_until([&] { return top_popup() != nullptr; })) << "the quality menu opens";
  live.shoot("canvas-quality-menu");
  ImGuiWindow* menu = top_popup();
  ASSERT_NE(menu, nullptr);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float performance_y = menu->Pos.y + style.WindowPadding.y + ImGui::GetTextLineHeight() + style.ItemSpacing.y +
                              24 + style.ItemSpacing.y + 12;
  live.click(menu->Pos.x + 60, performance_y);
  ASSERT_TRUE(live.frames_until([&] {
    return editor.preview_performance && editor.compositor->target().height() == 720 &&
           editor.canvas.texture.height() == 720;
  })) << "Performance renders 720 rows";
  // A click on the empty end of the row closes the menu.
  live.click(990, 16);
  ASSERT_TRUE(live.frames_until([&] { return top_popup() == nullptr; }));

  // The voice-over tool opens the recorder; its microphone menu.
  const app::ToolBarLayout layout = app::canvas_tool_bar_layout({0, kRowBottom, 1000, 700 - kRowBottom});
  live.click(layout.strip.x + 28, layout.strip.y + 10 + 5 * 48 + 20);
  ASSERT_TRUE(live.frames_until([&] { return editor.voice_over_window_open; }));
  // The recorder bar's own clicks and its microphone menu are
  // VoiceOverRecorder's tests (headless) and VoiceOverRecorderLive.

  // A short canvas: four slots, the last "More tools".
  live.region = {0, 0, 1000, 250 + kRowBottom};
  ASSERT_EQ(app::canvas_tool_bar_layout({0, kRowBottom, 1000, 250}).slots.size(), 4u);
  editor.voice_over_window_open = false;
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(live.drawer());
  live.shoot("canvas-short");
}

}  // namespace
}  // namespace kr::studio
