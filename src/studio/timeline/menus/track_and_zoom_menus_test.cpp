// The track lanes', audio clip's, zoom's and zoom row's menus driven in the
// headless toolkit through the timeline panel's menu slot on a real
// package, opened as their lanes and rows will open them: Detach audio from
// video, Split here to new layer, Speed 2×, Duplicate, Zoom level 3×, Split
// zoom at playhead, Auto zooms and Remove all zooms each land in the saved
// project.json, and the undos give the document back byte for byte.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "project/timeline/scene_lists.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/timeline/audio_clip_menu_actions.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/row_menu_actions.hpp"
#include "app/timeline/zoom_mask_menu_actions.hpp"
#include "studio/timeline/menus/menu_driver_test_support.hpp"
#include "studio/timeline/panel.hpp"

namespace kr::studio {
namespace {

struct MenuPanel {
  app::testing::EditingEditor f;
  testing::MenuDriver d{f.editor(), [this] { editor_timeline_panel(f.editor()); }};
  using Rows = testing::MenuDriver::Rows;

  Rows open(std::string_view kind, const std::string& id, double time_ms, const std::vector<std::string>& labels) {
    return d.open_menu(kind, id, time_ms, labels);
  }
  Rows submenu(const Rows& rows, const std::string& label, const std::vector<std::string>& labels) {
    return d.submenu(rows, label, labels);
  }
  // Clicks the row `label`, which closes the menu.
  void click(const Rows& rows, const std::string& label) {
    ASSERT_TRUE(rows.contains(label)) << label;
    d.click(rows.at(label));
    EXPECT_FALSE(d.menu_open()) << label << " closes the menu";
  }
  core::Json saved_scene() { return d.saved_scene(); }
};

TEST(TrackAndZoomMenus, EachRowLandsInTheSavedProjectAndUndoesByteForByte) {
  MenuPanel p;
  app::EditorState& e = p.f.editor();
  // Start from linked audio.
  project::write_scene_audio_clips(p.f.first_scene(), std::nullopt);
  app::editor_after_edit(e);
  e.undo_history.clear();
  p.d.driver.frame(p.d.body);
  const std::string before = app::testing::written(e);

  auto rows = p.open(app::kTrackLanesMenu, "", 0, {"Record voice-over at playhead…", "Detach audio from video"});
  p.click(rows, "Detach audio from video");
  core::Json scene = p.saved_scene();
  ASSERT_GE(scene["krAudioClips"].size(), 1u);
  const std::string first = scene["krAudioClips"][0]["id"];

  rows = p.open(app::kAudioClipMenu, first, 1000, {"Split here to new layer", "Speed (1×)"});
  p.click(rows, "Split here to new layer");
  EXPECT_EQ(p.saved_scene()["krAudioClips"].size(), scene["krAudioClips"].size() + 1);

  rows = p.open(app::kAudioClipMenu, first, 0, {"Speed (1×)"});
  auto speeds = p.submenu(rows, "Speed (1×)", {"2×"});
  p.click(speeds, "2×");
  EXPECT_EQ(p.f.clips()[0].speed, 2);

  // The fixture's zoom "z" runs from source 2,500 to 4,000 (output 500 to
  // 2,000).
  rows = p.open(app::kZoomItemMenu, "z", 0, {"Duplicate", "Zoom level (2.00×)"});
  p.click(rows, "Duplicate");
  scene = p.saved_scene();
  ASSERT_EQ(scene["zooms"].size(), 2u);
  EXPECT_EQ(scene["zooms"][1]["sourceStartMs"], 4000);

  rows = p.open(app::kZoomItemMenu, "z", 0, {"Zoom level (2.00×)"});
  auto levels = p.submenu(rows, "Zoom level (2.00×)", {"3×"});
  p.click(levels, "3×");
  EXPECT_EQ(p.saved_scene()["zooms"][0]["zoom"], 3);

  e.playhead_ms = 1000;
  rows = p.open(app::kZoomItemMenu, "z", 0, {"Split zoom at playhead"});
  p.click(rows, "Split zoom at playhead");
  EXPECT_EQ(p.saved_scene()["zooms"].size(), 3u);

  rows = p.open(app::kZoomRowMenu, "", 0, {"Auto zooms", "Remove all zooms"});
  p.click(rows, "Auto zooms");
  EXPECT_EQ(p.f.notice(), "Generated automatic zooms");
  p.saved_scene();

  if (!p.f.first_scene().zooms.empty()) {
    rows = p.open(app::kZoomRowMenu, "", 0, {"Remove all zooms"});
    p.click(rows, "Remove all zooms");
    EXPECT_EQ(p.saved_scene()["zooms"].size(), 0u);
  }

  while (!e.undo_history.empty()) app::editor_undo(e);
  EXPECT_EQ(app::testing::written(e), before);
}

}  // namespace
}  // namespace kr::studio
