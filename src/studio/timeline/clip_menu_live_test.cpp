// The clip menus in a real window on the test's X server, driven as a user
// does with xdotool: a right click on a recording clip of the timeline opens
// its menu, a click on "Speed (1×)" opens the speed submenu and a click on
// "2×" plays the clip twice as fast; a right click on a title card shows
// its three rows; the transition rows, and a layer clip's menu pinned and
// unpinned; a layer item's animation drop-down and the busy row
// ("screenshots/clip-menu-*.png").

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/layers/layer_edit.hpp"
#include "app/testing/layer_test_support.hpp"
#include "app/editor/axis.hpp"
#include "app/testing/clip_menu_test_support.hpp"
#include "app/timeline/panel_frame.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/xdotool.hpp"
#include "studio/layers/options.hpp"
#include "studio/timeline/menu_rows_test_support.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/theme.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using engine::testing::card_slice;
using engine::testing::video_slice;
using test::xdotool;
using testing::find_menu_rows;
using testing::open_menu_depth;
using testing::open_menu_window;
using ui::gallery::GalleryWindow;
using ui::gallery::Pointer;

constexpr float kPanelHeight = 300;

std::string found(const std::map<std::string, ImVec2>& rows) {
  std::string text = "found:";
  for (const auto& [label, at] : rows) text += " " + label;
  return text;
}

struct LiveMenus {
  GalleryWindow& window;
  app::EditorState& editor;
  const platform::ScreenshotService& screen;
  ImVec2 origin;  // the panel's top-left corner in the window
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
  // The desktop's pointer moved to `at` (window points), then `then` (an
  // xdotool command such as "click 3"), as a user does.
  void pointer(ImVec2 at, const std::string& then = "") {
    const auto [wx, wy] = window.position();
    xdotool("mousemove --sync " + std::to_string(wx + static_cast<int>(at.x)) + " " +
            std::to_string(wy + static_cast<int>(at.y)) + (then.empty() ? "" : " " + then));
  }
  // A primary click on `at` (window points), as a user's: the pointer rests
  // there until a frame has seen it (a menu row takes a click only where it
  // was hovered), and the button is held across frames, so that neither the
  // move, the press nor the release is lost between two frames. Two moves,
  // so that the window sees motion even where the pointer already was.
  void click(ImVec2 at) {
    rest_pointer(at);
    for (int i = 0; i < 2; ++i) window.draw_with_desktop_input(body);
    xdotool("mousedown 1");
    for (int i = 0; i < 2; ++i) window.draw_with_desktop_input(body);
    xdotool("mouseup 1");
  }
  // The desktop's pointer moved to `at` (window points); true once a frame
  // has seen it there.
  bool rest_pointer(ImVec2 at) {
    pointer({at.x + 1, at.y});
    pointer(at);
    return frames_until([&] {
      const ImVec2 seen = ImGui::GetIO().MousePos;
      return std::abs(seen.x - std::floor(at.x)) < 1 && std::abs(seen.y - std::floor(at.y)) < 1;
    });
  }
  // A right click on the clip row at `output_ms`; true once its menu shows.
  bool right_click_clip(double output_ms) {
    // A clip's box takes a press only when the pointer was over it in the
    // frame before: the pointer moves onto the box first.
    const ImVec2 at{x_of(output_ms), origin.y + app::TimelineLayout{}.clip_row + 31};
    pointer(at);
    frames_until([&] { return std::abs(ImGui::GetIO().MousePos.y - std::floor(at.y)) < 1; });
    for (int i = 0; i < 2; ++i) window.draw_with_desktop_input(body);
    // The pointer is there already: a synchronised move would wait for a
    // motion that never comes.
    xdotool("click 3");
    return frames_until([] { return open_menu_window() != nullptr && open_menu_window()->Size.x > 100; });
  }
  std::map<std::string, ImVec2> rows(ImGuiWindow* menu, const std::vector<std::string>& labels) {
    return find_menu_rows(menu, labels, [&](ImVec2 at) { window.draw(body, Pointer{at}); });
  }
  void shoot(const std::string& name, ImVec2 pointer_at, int width = 1000, int height = 520) {
    auto shot = window.screenshot(name, width, height, body, screen, Pointer{pointer_at});
    ASSERT_TRUE(shot.has_value()) << shot.error().text();
    fs::create_directories(fs::current_path() / "screenshots");
    ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  }
  // Closes whatever menu is open with Escape, held down until a frame has
  // seen it (a press and release between two frames would be lost).
  bool close_menus() {
    xdotool("keydown Escape");
    const bool closed = frames_until([] { return open_menu_window() == nullptr; });
    xdotool("keyup Escape");
    return closed;
  }
};

TEST(ClipMenusLive, RightClicksOpenTheClipAndCardMenus) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // The editor opens its headless GPU before the window takes the display.
  app::testing::ClipMenuEditor f;
  f.set_slices({video_slice("a", 0, 4000), card_slice("c", 4000, 2000), video_slice("b", 4000, 8000)});
  test::ScopedEnv display("DISPLAY", services.display);
  ui::process_theme().set_palettes(ui::kestrova_dark_palette(), ui::kestrova_light_palette(),
                                   ui::ThemePreference::Dark);
  ui::process_theme().apply_theme();
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto screen = platform::x11_screenshot_service(services.display);
  LiveMenus live{**window, f.editor(), *screen};
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(live.body);

  // The recording clip's menu, with the speed submenu open.
  ASSERT_TRUE(live.right_click_clip(1500));
  ImGuiWindow* menu = open_menu_window();
  auto rows = live.rows(menu, {"Speed (1×)", "Fade in", "Add title card before", "Reset trim"});
  ASSERT_EQ(rows.size(), 4u) << found(rows);
  EXPECT_LT(rows["Add title card before"].y, rows["Fade in"].y) << "the first clip's transition is its fade in";
  EXPECT_LT(rows["Fade in"].y, rows["Speed (1×)"].y);
  live.click(rows["Speed (1×)"]);
  ASSERT_TRUE(live.frames_until([] { return open_menu_depth() == 2; })) << "the speed row opens its submenu";
  ImGuiWindow* speeds = open_menu_window();
  auto speed_rows = live.rows(speeds, {"2×", "8×"});
  ASSERT_EQ(speed_rows.size(), 2u);
  live.shoot("clip-menu-speed", speed_rows["2×"], 1000, 720);
  live.click(speed_rows["2×"]);
  ASSERT_TRUE(live.frames_until([&] { return f.slices()[0].timeScale == 0.5; }));
  EXPECT_TRUE(live.frames_until([] { return open_menu_window() == nullptr; })) << "the speed closes the menu";
  EXPECT_EQ(f.editor().undo_history.size(), 1u);

  // The card's menu: the transition submenu, a separator and its delete row.
  ASSERT_TRUE(live.right_click_clip(3000));  // the first clip now ends at 2,000
  menu = open_menu_window();
  rows = live.rows(menu, {"Fade in", "Transition", "Delete title card", "Split here"});
  EXPECT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows.contains("Transition"));
  ASSERT_TRUE(rows.contains("Delete title card"));
  live.shoot("clip-menu-card", rows["Delete title card"]);
  live.click(rows["Transition"]);
  ASSERT_TRUE(live.frames_until([] { return open_menu_depth() == 2; }));
  auto choices = live.rows(open_menu_window(), {"Cut", "Crossfade", "Dip to black", "Blur"});
  ASSERT_EQ(choices.size(), 4u);
  live.shoot("clip-menu-transition", choices["Crossfade"]);
  live.click(choices["Crossfade"]);
  ASSERT_TRUE(live.frames_until([&] { return f.slices()[1].krTransition.has_value(); }));
  EXPECT_EQ(f.slices()[1].krTransition->kind, "crossfade");
  live.frames_until([] { return open_menu_window() == nullptr; });
}

TEST(ClipMenusLive, ALayerClipsMenuPinnedAndUnpinned) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::LayerEditor f;
  f.set_tracks({app::testing::layer_lane("t", {app::testing::layer_item("title", 1000, 3000)})});
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto screen = platform::x11_screenshot_service(services.display);
  // Keys move and cancel as in the program's window, where Escape closes a menu.
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  LiveMenus live{**window, f.editor(), *screen};
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(live.body);
  // The layer lanes are not drawn yet: the menu opens as a right click on
  // the title would open it, where the pointer is (so on the screen, not
  // wherever an earlier test left the pointer).
  const auto open_layer_menu = [&] {
    if (!live.rest_pointer({live.x_of(2500), live.origin.y + 40})) return false;
    app::open_timeline_menu(f.editor().timeline, {"layer-item", "title", std::nullopt}, 2500);
    return live.frames_until([] { return open_menu_window() != nullptr && open_menu_window()->Size.x > 100; });
  };
  ASSERT_TRUE(open_layer_menu());
  auto rows = live.rows(open_menu_window(), {"Split here", "Pin to the recording", "Delete"});
  ASSERT_EQ(rows.size(), 3u);
  live.shoot("clip-menu-layer-unpinned", rows["Pin to the recording"], 1000, 520);
  live.click(rows["Pin to the recording"]);
  ASSERT_TRUE(live.frames_until([&] { return f.item("title").link.has_value(); }));
  live.frames_until([] { return open_menu_window() == nullptr; });

  ASSERT_TRUE(open_layer_menu());
  rows = live.rows(open_menu_window(), {"Unpin from the recording"});
  ASSERT_EQ(rows.size(), 1u);
  live.shoot("clip-menu-layer-pinned", rows["Unpin from the recording"], 1000, 520);
  EXPECT_TRUE(live.close_menus()) << "Escape closes the menu";
}

TEST(ClipMenusLive, TheAnimationDropDownAndTheBusyRow) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto screen = platform::x11_screenshot_service(services.display);
  std::optional<project::ClipAnim> in = project::ClipAnim{"fade", 900};
  ImVec2 face;
  const auto body = [&] {
    ImGui::SetCursorPos({16, 16});
    hint_panel_body("Enhancing the voice-over…");
    ImGui::SetCursorPos({16, 56});
    if (ImGui::BeginChild("##inspector", {260, 40})) {
      face = ImGui::GetCursorScreenPos();
      if (auto change = animation_choice("title-in", in, true)) in = *change;
    }
    ImGui::EndChild();
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);
  const auto [wx, wy] = (*window)->position();
  xdotool("mousemove --sync " + std::to_string(wx + static_cast<int>(face.x) + 30) + " " +
          std::to_string(wy + static_cast<int>(face.y) + 8) + " click 1");
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (open_menu_window() == nullptr && std::chrono::steady_clock::now() < deadline) {
    (*window)->draw_with_desktop_input(body);
  }
  ImGuiWindow* list = open_menu_window();
  ASSERT_NE(list, nullptr) << "the drop-down opens on a click";
  auto rows = find_menu_rows(list, {"Words", "Rise"}, [&](ImVec2 at) { (*window)->draw(body, Pointer{at}); });
  ASSERT_EQ(rows.size(), 2u) << "the entrance of a title offers Words";
  auto shot = (*window)->screenshot("clip-menu-animation", 420, 420, body, *screen, Pointer{rows["Rise"]});
  ASSERT_TRUE(shot.has_value()) << shot.error().text();
  fs::create_directories(fs::current_path() / "screenshots");
  ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  xdotool("mousemove --sync " + std::to_string(wx + static_cast<int>(rows["Rise"].x)) + " " +
          std::to_string(wy + static_cast<int>(rows["Rise"].y)) + " click 1");
  while (in->kind != "rise" && std::chrono::steady_clock::now() < deadline) (*window)->draw_with_desktop_input(body);
  EXPECT_EQ(in->kind, "rise");
  EXPECT_EQ(in->durationMs, 900);
}

}  // namespace
}  // namespace kr::studio
