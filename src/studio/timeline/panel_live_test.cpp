// The timeline panel on the one-hour project in a real window on the test's X
// server, driven as a user does with xdotool: its pictures at the fit, at 5
// and at 400 px/s in the dark and the light palette
// ("screenshots/timeline-*.png"), the wheel zooming around the pointer, and
// a click on the ruler during playback stopping it where the playhead lands.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/editor_playback.hpp"
#include "app/editor/axis.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/xdotool.hpp"
#include "studio/live_test_support.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/theme.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using test::xdotool;
using testing::use_palette;
using ui::gallery::GalleryWindow;

constexpr float kPanelHeight = 420;
constexpr int kShotWidth = 1000;
constexpr int kShotHeight = 440;

app::EditorState hour_editor() {
  session::EditSession session;
  session.package.project = test::one_hour_project();
  session.segments = engine::timeline_segments(session.package.project.scenes.front().slices);
  return app::EditorState(std::move(session));
}

TEST(TimelinePanelLive, TheHourZoomsSeeksAndStopsUnderThePointer) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  test::ScopedEnv display("DISPLAY", services.display);
  use_palette(ui::ThemePreference::Dark);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  app::EditorState editor = hour_editor();
  ImVec2 origin;  // the panel's top-left corner in the window
  const auto body = [&] {
    if (ImGui::BeginChild("##timeline", ImVec2(0, kPanelHeight), false, ImGuiWindowFlags_NoScrollWithMouse)) {
      origin = ImGui::GetCursorScreenPos();
      editor_timeline_panel(editor);
    }
    ImGui::EndChild();
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < deadline) (*window)->draw_with_desktop_input(body);
    return done();
  };
  const auto screen = platform::x11_screenshot_service(services.display);
  const auto shoot = [&](const std::string& name) {
    auto shot = (*window)->screenshot(name, kShotWidth, kShotHeight, body, *screen);
    ASSERT_TRUE(shot.has_value()) << shot.error().text();
    fs::create_directories(fs::current_path() / "screenshots");
    ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  };
  const app::TimelineAxis axis = app::timeline_axis(editor.session.segments);
  const auto scale = [&] { return app::TimelineScale{origin.x, editor.timeline.px_per_second, editor.timeline.scroll_x}; };
  // Each picture shows the playhead two fifths into the view.
  const auto shoot_at = [&](const std::string& name, float px_per_second, float scroll_x) {
    editor.timeline.px_per_second = px_per_second;
    editor.timeline.scroll_x = scroll_x;
    editor.playhead_ms = app::timeline_time_at_x(scale(), axis, 400);
    shoot(name);
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  EXPECT_FLOAT_EQ(editor.timeline.px_per_second, 5) << "an hour in 984 px fits at the least zoom";


  // The wheel over the panel zooms in around the pointer.
  editor.timeline.px_per_second = 40;
  editor.timeline.scroll_x = 600 * 40 - 300;
  for (int i = 0; i < 2; ++i) (*window)->draw_with_desktop_input(body);
  const auto [wx, wy] = (*window)->position();
  const int px = 520;
  const int py = static_cast<int>(origin.y) + 90;
  // The move and the turn go together.
  const double under = app::timeline_time_at_x(scale(), axis, static_cast<float>(px));
  xdotool("mousemove --sync " + std::to_string(wx + px) + " " + std::to_string(wy + py) + " click 4");
  ASSERT_TRUE(frames_until([&] { return editor.timeline.px_per_second > 40; }));
  EXPECT_FLOAT_EQ(editor.timeline.px_per_second, 48);
  EXPECT_NEAR(app::timeline_time_to_x(scale(), axis, under).first, static_cast<float>(px), 0.5f);

  // A click on the ruler during playback stops it there. (The playhead
  // starts in view, so that following it does not move the view.)
  editor.playhead_ms = app::timeline_time_at_x(scale(), axis, 700);
  ASSERT_EQ(app::toggle_playback(editor), app::PlaybackToggle::Started);
  (*window)->draw_with_desktop_input(body);
  const int rx = 300;
  const int ry = static_cast<int>(origin.y) + 10;
  const double aimed = app::timeline_time_at_x(scale(), axis, static_cast<float>(rx));
  // The pointer rests on the ruler for a frame, so that the clip box it
  // left no longer holds it, then the click.
  xdotool("mousemove --sync " + std::to_string(wx + rx) + " " + std::to_string(wy + ry));
  for (int i = 0; i < 2; ++i) (*window)->draw_with_desktop_input(body);
  ASSERT_TRUE(editor.playing);
  xdotool("click 1");
  ASSERT_TRUE(frames_until([&] { return !editor.playing; }));
  EXPECT_NEAR(editor.playhead_ms, aimed, 1000 / editor.timeline.px_per_second);
  {
    std::lock_guard lock(editor.audio.player->mutex);
    EXPECT_FALSE(editor.audio.player->state.playing);
    EXPECT_DOUBLE_EQ(editor.audio.player->state.position_ms(), editor.playhead_ms);
  }
  shoot("timeline-after-seek-dark");

  shoot_at("timeline-fit-dark", 5, 0);
  shoot_at("timeline-40-dark", 40, 600 * 40);
  shoot_at("timeline-400-dark", 400, 600 * 400);
  use_palette(ui::ThemePreference::Light);
  shoot_at("timeline-400-light", 400, 600 * 400);
  shoot_at("timeline-fit-light", 5, 0);
}

}  // namespace
}  // namespace kr::studio
