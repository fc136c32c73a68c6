// The lane menus in a real window on the test's X server, driven as a user
// does with xdotool: a right click on a take on its lane opens its menu
// through the timeline's menu slot, a click on "Volume" opens the volume
// submenu and a click on "150%" sets the take's volume; a right click on the
// music's clip opens its menu, "Fade in" its fade submenu, and "Off"
// stores the music's clip with no fade-in; a right click on a detached audio
// clip opens its menu with its speed submenu, and one on a zoom its menu
// with its level submenu ("screenshots/lane-menu-*.png"). The track lanes',
// a detached clip's, a zoom's, a mask's and the zoom row's menus opened by
// right clicks act, and each act is in the saved project.json
// ("screenshots/lane-menus-*.png").

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/testing/editing_test_support.hpp"
#include "app/timeline/range_items_test_support.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/xdotool.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/timeline/audio_clip_menu_actions.hpp"
#include "studio/timeline/menu_rows_test_support.hpp"
#include "studio/timeline/menus/lane_menus_test_support.hpp"
#include "studio/timeline/menus/menu_driver_test_support.hpp"
#include "ui/theme.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using test::xdotool;
using testing::find_menu_rows;
using testing::open_menu_depth;
using testing::open_menu_window;
using ui::gallery::GalleryWindow;
using ui::gallery::Pointer;

std::string found(const std::map<std::string, ImVec2>& rows) {
  std::string text = "found:";
  for (const auto& [label, at] : rows) text += " " + label;
  return text;
}

struct LiveLanes {
  GalleryWindow& window;
  testing::PanelLanes& lanes;
  const platform::ScreenshotService& screen;
  std::function<void()> body = [this] { lanes.frame(); };

  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < deadline) window.draw_with_desktop_input(body);
    return done();
  }
  void pointer(ImVec2 at, const std::string& then = "") {
    const auto [wx, wy] = window.position();
    xdotool("mousemove --sync " + std::to_string(wx + static_cast<int>(at.x)) + " " +
            std::to_string(wy + static_cast<int>(at.y)) + (then.empty() ? "" : " " + then));
  }
  // A right click on the lane of `row` (0 the take, 1 the music) at
  // `output_ms`; true once its menu shows.
  bool right_click(int row, double output_ms) { return right_click_at({lanes.x_of(output_ms), lanes.row_y(row)}); }
  // A right click at `at` (window points); true once a menu shows. An area
  // over the lanes takes a press only when the pointer was over it in the
  // frame before: the pointer moves there first.
  bool right_click_at(ImVec2 at) {
    pointer(at);
    frames_until([&] {
      return std::abs(ImGui::GetIO().MousePos.x - at.x) < 1 && std::abs(ImGui::GetIO().MousePos.y - at.y) < 1;
    });
    window.draw_with_desktop_input(body);
    // The pointer is there already: a synchronised move would wait for a
    // motion that never comes.
    xdotool("click 3");
    return frames_until([] { return open_menu_window() != nullptr && open_menu_window()->Size.x > 100; });
  }
  std::map<std::string, ImVec2> rows(const std::vector<std::string>& labels) {
    return find_menu_rows(open_menu_window(), labels, [&](ImVec2 at) { window.draw(body, Pointer{at}); });
  }
  // Clicks the row `label` of the open menu; true once the menu closed.
  bool choose(const std::string& label) {
    auto found = rows({label});
    if (!found.contains(label)) return false;
    pointer(found[label], "click 1");
    return frames_until([] { return open_menu_window() == nullptr; });
  }
  // Clicks the submenu row `label` open; the rows `labels` of the submenu
  // once it shows (none when it does not).
  std::map<std::string, ImVec2> open_submenu(const std::string& label, const std::vector<std::string>& labels) {
    auto found = rows({label});
    if (!found.contains(label)) return {};
    pointer(found[label], "click 1");
    if (!frames_until([] { return open_menu_depth() == 2; })) return {};
    return rows(labels);
  }
  void shoot(const std::string& name, ImVec2 pointer_at) {
    auto shot = window.screenshot(name, 1000, 720, body, screen, Pointer{pointer_at});
    ASSERT_TRUE(shot.has_value()) << shot.error().text();
    fs::create_directories(fs::current_path() / "screenshots");
    ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));
  }
};

TEST(LaneMenusLive, RightClicksOpenTheTakeAndMusicMenusAndTheirSubmenus) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // The editor opens its headless GPU before the window takes the display.
  app::testing::EditingEditor f(false);
  test::ScopedEnv display("DISPLAY", services.display);
  ui::process_theme().set_palettes(ui::kestrova_dark_palette(), ui::kestrova_light_palette(),
                                   ui::ThemePreference::Dark);
  ui::process_theme().apply_theme();
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto screen = platform::x11_screenshot_service(services.display);
  testing::PanelLanes lanes{f.editor(), "m", "music"};
  LiveLanes live{**window, lanes, *screen};
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(live.body);

  // The take's menu with its volume submenu open.
  ASSERT_TRUE(live.right_click(0, 3500));
  EXPECT_EQ(f.editor().selected_voice_over, "m");
  auto rows = live.rows({"Split here", "Mute voice-over", "Volume", "Delete voice-over"});
  ASSERT_EQ(rows.size(), 4u) << found(rows);
  EXPECT_LT(rows["Mute voice-over"].y, rows["Volume"].y);
  live.pointer(rows["Volume"], "click 1");
  ASSERT_TRUE(live.frames_until([] { return open_menu_depth() == 2; })) << "Volume opens its submenu";
  auto volumes = live.rows({"50%", "100%", "150%", "200%"});
  ASSERT_EQ(volumes.size(), 4u) << found(volumes);
  live.shoot("lane-menu-voice-over-volume", volumes["150%"]);
  live.pointer(volumes["150%"], "click 1");
  ASSERT_TRUE(live.frames_until([&] { return f.take_of("m").volume == 1.5; }));
  EXPECT_TRUE(live.frames_until([] { return open_menu_window() == nullptr; })) << "a volume closes the menu";
  EXPECT_EQ(f.editor().undo_history.size(), 1u);

  // The music's menu with its fade-in submenu open.
  ASSERT_TRUE(live.right_click(1, 2000));
  EXPECT_EQ(f.editor().selected_music_clip, "music");
  rows = live.rows({"Fade in", "Fade out", "Mute music", "Remove music"});
  ASSERT_EQ(rows.size(), 4u) << found(rows);
  live.pointer(rows["Fade in"], "click 1");
  ASSERT_TRUE(live.frames_until([] { return open_menu_depth() == 2; })) << "Fade in opens its submenu";
  auto fades = live.rows({"Off", "0.5 s", "1 s", "3 s"});
  ASSERT_EQ(fades.size(), 4u) << found(fades);
  live.shoot("lane-menu-music-fade-in", fades["Off"]);
  live.pointer(fades["Off"], "click 1");
  ASSERT_TRUE(live.frames_until([&] {
    const auto stored = project::read_scene_music_clips(f.first_scene());
    return stored && stored->size() == 1 && (*stored)[0].fadeInMs == 0;
  }));
  EXPECT_TRUE(live.frames_until([] { return open_menu_window() == nullptr; }));
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
}

TEST(LaneMenusLive, TheAudioClipAndZoomMenusWithTheirSubmenus) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::EditingEditor f;
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto screen = platform::x11_screenshot_service(services.display);
  testing::PanelLanes lanes{f.editor(), "m", "s"};
  LiveLanes live{**window, lanes, *screen};
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(live.body);
  // A click on a submenu row opens it; a click on `choice` there acts.
  const auto choose = [&](const std::string& row, const std::string& choice, const std::string& shot) {
    auto rows = live.rows({row});
    ASSERT_EQ(rows.size(), 1u) << found(rows);
    live.pointer(rows[row], "click 1");
    ASSERT_TRUE(live.frames_until([] { return open_menu_depth() == 2; })) << row;
    auto choices = live.rows({choice});
    ASSERT_EQ(choices.size(), 1u) << found(choices);
    live.shoot(shot, choices[choice]);
    live.pointer(choices[choice], "click 1");
    EXPECT_TRUE(live.frames_until([] { return open_menu_window() == nullptr; })) << choice << " closes the menu";
  };

  ASSERT_TRUE(live.right_click_at({lanes.x_of(1500), lanes.lane_y(lanes.lane_of("c1"))}));
  choose("Speed (1×)", "2×", "lane-menu-audio-clip-speed");
  EXPECT_EQ(app::find_audio_clip(f.editor(), "c1")->speed, 2);

  ASSERT_TRUE(live.right_click_at({lanes.x_of(1000), lanes.range_row_y(false)}));
  choose("Zoom level (2.00×)", "3×", "lane-menu-zoom-level");
  EXPECT_EQ(f.first_scene().zooms[0].zoom, 3);
  EXPECT_EQ(f.editor().undo_history.size(), 2u);
}

// The track lanes', a detached clip's, a zoom's, a mask's and the zoom row's
// menus, each opened by a right click on the real lanes and rows; each row
// chosen is in the saved project.json, and undoing every step gives the
// project back byte for byte.
TEST(LaneMenusLive, RightClicksOnTheLanesAndRowsActAndAreSaved) {
  KR_TEST_SERVICES_OR_FAIL(services);
  app::testing::EditingEditor f;
  app::EditorState& e = f.editor();
  // Linked audio, and a mask over output 11,000 to 12,000 (source 10,000 to
  // 11,000, after the card).
  project::write_scene_audio_clips(f.first_scene(), std::nullopt);
  f.first_scene().masks.push_back(app::testing::mask("k", 10000, 11000));
  app::editor_after_edit(e);
  e.undo_history.clear();
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto screen = platform::x11_screenshot_service(services.display);
  testing::PanelLanes lanes{e, "m", "s"};
  lanes.panel_height = 700;
  LiveLanes live{**window, lanes, *screen};
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(live.body);
  const std::string before = app::testing::written(e);
  const auto zoom_row_at = [&](double ms) { return ImVec2{lanes.x_of(ms), lanes.range_row_y(false)}; };

  // The lanes' own menu, on lane 0 where nothing lies.
  ASSERT_TRUE(live.right_click_at({lanes.x_of(13500), lanes.lane_y(0)}));
  auto rows = live.rows({"Record voice-over at playhead…", "Detach audio from video"});
  ASSERT_EQ(rows.size(), 2u) << found(rows);
  live.shoot("lane-menus-track-lanes", rows["Detach audio from video"]);
  ASSERT_TRUE(live.choose("Detach audio from video"));
  core::Json scene = testing::saved_first_scene(e);
  ASSERT_GE(scene["krAudioClips"].size(), 1u);
  const std::string clip = scene["krAudioClips"][0]["id"];
  const std::size_t detached = scene["krAudioClips"].size();

  // The detached clip's menu with its speed submenu open, then split to a
  // new lane.
  ASSERT_TRUE(live.right_click_at({lanes.x_of(1500), lanes.lane_y(lanes.lane_of(clip))}));
  EXPECT_EQ(e.selected_audio_clip, clip);
  auto speeds = live.open_submenu("Speed (1×)", {"0.5×", "1×", "2×"});
  ASSERT_EQ(speeds.size(), 3u) << found(speeds);
  live.shoot("lane-menus-audio-clip-speed", speeds["2×"]);
  live.pointer(speeds["2×"], "click 1");
  ASSERT_TRUE(live.frames_until([] { return open_menu_window() == nullptr; }));
  EXPECT_EQ(testing::saved_first_scene(e)["krAudioClips"][0]["speed"], 2);
  ASSERT_TRUE(live.right_click_at({lanes.x_of(1000), lanes.lane_y(lanes.lane_of(clip))}));
  ASSERT_TRUE(live.choose("Split here to new layer"));
  EXPECT_EQ(testing::saved_first_scene(e)["krAudioClips"].size(), detached + 1);

  // The zoom "z" (output 500 to 2,000): its level submenu, Duplicate and
  // Split zoom at playhead.
  ASSERT_TRUE(live.right_click_at(zoom_row_at(1200)));
  auto levels = live.open_submenu("Zoom level (2.00×)", {"1.5×", "2×", "3×"});
  ASSERT_EQ(levels.size(), 3u) << found(levels);
  live.shoot("lane-menus-zoom-level", levels["3×"]);
  live.pointer(levels["3×"], "click 1");
  ASSERT_TRUE(live.frames_until([] { return open_menu_window() == nullptr; }));
  EXPECT_EQ(testing::saved_first_scene(e)["zooms"][0]["zoom"], 3);
  ASSERT_TRUE(live.right_click_at(zoom_row_at(1200)));
  ASSERT_TRUE(live.choose("Duplicate"));
  scene = testing::saved_first_scene(e);
  ASSERT_EQ(scene["zooms"].size(), 2u);
  EXPECT_EQ(scene["zooms"][1]["sourceStartMs"], 4000);
  e.playhead_ms = 1000;
  ASSERT_TRUE(live.right_click_at(zoom_row_at(1600)));
  ASSERT_TRUE(live.choose("Split zoom at playhead"));
  EXPECT_EQ(testing::saved_first_scene(e)["zooms"].size(), 3u);

  // The mask's menu: Blur.
  ASSERT_TRUE(live.right_click_at({lanes.x_of(11500), lanes.range_row_y(true)}));
  rows = live.rows({"Blur", "Highlight", "Disable", "Remove"});
  ASSERT_EQ(rows.size(), 4u) << found(rows);
  live.shoot("lane-menus-mask", rows["Blur"]);
  ASSERT_TRUE(live.choose("Blur"));
  EXPECT_EQ(testing::saved_first_scene(e)["masks"][0]["type"], "sensitive-data");

  // The zoom row's menu where no zoom lies: Remove all zooms, then Auto
  // zooms.
  ASSERT_TRUE(live.right_click_at(zoom_row_at(9000)));
  rows = live.rows({"Add zoom here", "Add chapter here", "Auto zooms", "Remove all zooms"});
  ASSERT_EQ(rows.size(), 4u) << found(rows);
  live.shoot("lane-menus-zoom-row", rows["Auto zooms"]);
  ASSERT_TRUE(live.choose("Remove all zooms"));
  EXPECT_EQ(testing::saved_first_scene(e)["zooms"].size(), 0u);
  ASSERT_TRUE(live.right_click_at(zoom_row_at(9000)));
  ASSERT_TRUE(live.choose("Auto zooms"));
  EXPECT_EQ(f.notice(), "Generated automatic zooms");
  EXPECT_EQ(testing::saved_first_scene(e)["zooms"].size(), f.first_scene().zooms.size());

  EXPECT_EQ(e.undo_history.size(), 9u);
  while (!e.undo_history.empty()) app::editor_undo(e);
  EXPECT_EQ(app::testing::written(e), before);
}

}  // namespace
}  // namespace kr::studio
