// The clip row in a real window on the test's X server, with the program's
// own fonts, driven as a user does with xdotool: the recording's waveform,
// the labels of a sped-up clip and a title card, the transition and cut
// badges, dark and light, and after detaching the audio ("Clip" captions,
// no waveform); a click on a clip selects it and seeks, a right click
// selects a clip and opens its menu acting at the time under the pointer
// ("screenshots/clip-row-*.png"). The drag across the clips is the headless
// test's (clip_row_test.cpp).

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/axis.hpp"
#include "app/testing/clip_menu_test_support.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/xdotool.hpp"
#include "studio/host/fonts.hpp"
#include "studio/timeline/menu_rows_test_support.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using engine::testing::card_slice;
using engine::testing::video_slice;
using engine::testing::with_transition;
using test::xdotool;
using testing::open_menu_window;
using ui::gallery::GalleryWindow;
using ui::gallery::Pointer;

constexpr float kPanelHeight = 240;
constexpr float kClipRowMiddle = 89;  // 58 to 120 below the panel's top

struct LiveRow {
  GalleryWindow& window;
  app::EditorState& editor;
  const platform::ScreenshotService& screen;
  ImVec2 origin;
  std::function<void()> body = [this] {
    if (ImGui::BeginChild("##timeline", ImVec2(0, kPanelHeight), false, ImGuiWindowFlags_NoScrollWithMouse)) {
      origin = ImGui::GetCursorScreenPos();
      editor_timeline_panel(editor);
    }
    ImGui::EndChild();
  };

  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < deadline) window.draw_with_desktop_input(body);
    return done();
  }
  float x_of(double output_ms) const {
    const app::TimelineScale scale{origin.x, editor.timeline.px_per_second, editor.timeline.scroll_x};
    return app::timeline_time_to_x(scale, app::timeline_axis(editor.session.segments), output_ms).first;
  }
  ImVec2 on_row(double output_ms) const { return {x_of(output_ms), origin.y + kClipRowMiddle}; }
  // The desktop's pointer moved to `at` (window points) and seen there by
  // the window for a few frames, so that the area under it has taken it;
  // then `then` (an xdotool command such as "click 3").
  void pointer(ImVec2 at, const std::string& then = "") {
    const auto [wx, wy] = window.position();
    xdotool("mousemove --sync " + std::to_string(wx + static_cast<int>(at.x)) + " " +
            std::to_string(wy + static_cast<int>(at.y)));
    const ImVec2 seen{std::floor(at.x), std::floor(at.y)};
    frames_until([&] {
      const ImVec2 now = ImGui::GetIO().MousePos;
      return std::abs(now.x - seen.x) < 1 && std::abs(now.y - seen.y) < 1;
    });
    for (int i = 0; i < 2; ++i) window.draw_with_desktop_input(body);
    if (!then.empty()) xdotool(then);
  }
  void shoot(const std::string& name) {
    auto shot = window.screenshot(name, 1000, 260, body, screen, Pointer{{-100, -100}});
    ASSERT_TRUE(shot.has_value()) << shot.error().text();
    fs::create_directories(fs::current_path() / "screenshots");
    ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  }
};

// The program's fonts in place of the gallery's, before the first frame
// uploads the atlas.
void use_program_fonts() {
  const InstalledFonts fonts = install_fonts(*ImGui::GetIO().Fonts, FontOptions{});
  register_installed_fonts(fonts);
}

void set_theme(ui::ThemePreference preference) {
  ui::process_theme().set_palettes(ui::kestrova_dark_palette(), ui::kestrova_light_palette(), preference);
  ui::process_theme().apply_theme();
}

TEST(ClipRowLive, TheRowShowsItsClipsAndTakesClicksAndRightClicks) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // The editor opens its headless GPU before the window takes the display.
  app::testing::ClipMenuEditor f;
  // A 2 s clip played twice as fast (4 s of recording), a 2 s title card and
  // a 4 s clip that crossfades in.
  f.set_slices({video_slice("a", 0, 4000, 0.5), card_slice("c", 4000, 2000),
                with_transition(video_slice("b", 4000, 8000), "crossfade", 500)});
  test::ScopedEnv display("DISPLAY", services.display);
  set_theme(ui::ThemePreference::Dark);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  use_program_fonts();
  const auto screen = platform::x11_screenshot_service(services.display);
  LiveRow live{**window, f.editor(), *screen};
  ASSERT_TRUE(live.frames_until([&] { return f.editor().timeline.waveform_cache.ready(); }))
      << "the recording's microphone is decoded and its peaks made";
  live.shoot("clip-row-dark");
  set_theme(ui::ThemePreference::Light);
  live.shoot("clip-row-light");
  set_theme(ui::ThemePreference::Dark);

  // A click on the last clip selects it and moves the playhead there.
  live.pointer(live.on_row(7000), "click 1");
  ASSERT_TRUE(live.frames_until([&] { return f.editor().selected_cut == 2u; }));
  EXPECT_NEAR(f.editor().playhead_ms, 7000, 1000 / f.editor().timeline.px_per_second * 2);

  // A right click on the first clip selects it and opens its menu, which
  // acts at the time under the pointer, not at the playhead.
  live.pointer(live.on_row(1500), "click 3");
  ASSERT_TRUE(live.frames_until([] { return open_menu_window() != nullptr && open_menu_window()->Size.x > 100; }));
  EXPECT_EQ(f.editor().selected_cut, 0u);
  ASSERT_TRUE(f.editor().timeline.menu);
  EXPECT_EQ(f.editor().timeline.menu->kind, "clip");
  EXPECT_EQ(f.editor().timeline.menu->slice, 0u);
  EXPECT_NEAR(f.editor().timeline.context_menu_time_ms, 1500, 1000 / f.editor().timeline.px_per_second * 2);
  // A click beside the menu closes it.
  live.pointer({900, live.origin.y + 200}, "click 1");
  EXPECT_TRUE(live.frames_until([] { return open_menu_window() == nullptr; }));

  // Detached audio: "Clip" captions above the labels, no waveform.
  app::detach_recorded_audio(f.editor(), app::recorded_audio_tracks(f.editor()), "Audio detached");
  f.editor().selected_cut.reset();
  live.shoot("clip-row-detached");
}

}  // namespace
}  // namespace kr::studio
