// The lane menus driven in the headless toolkit through the timeline panel's
// menu slot on a real package: right clicks on a take on its lane
// and on never-split music on its lane open their menus; Fade in Off, Split here at the
// right-click time with the playhead elsewhere, Volume 150%, Rename and
// Remove chapter each land in the saved project.json, and the undos give the
// document back byte for byte (from after the first fade, which stores the
// music's clip as every refresh does). Also the chapter lane's "Add chapter here".

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/timeline.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "studio/timeline/menus/lane_menus_test_support.hpp"
#include "studio/timeline/menus/menu_driver_test_support.hpp"

namespace kr::studio {
namespace {

struct LaneMenuPanel {
  app::testing::EditingEditor f{false};
  testing::PanelLanes lanes{f.editor(), "m", "music"};
  testing::MenuDriver d{f.editor(), [this] { lanes.frame(); }};

  // Right-clicks the lane of `row` (0 the take, 1 the music) at `output_ms`; the rows `labels` of
  // the menu that opened.
  testing::MenuDriver::Rows right_click(int row, double output_ms, const std::vector<std::string>& labels) {
    const ImVec2 at{lanes.x_of(output_ms), lanes.row_y(row)};
    d.driver.hover(at, d.body);
    d.driver.secondary_click(at, d.body);
    d.driver.frame(d.body);
    return d.rows_of(labels);
  }
};

TEST(LaneMenus, EachRowLandsInTheSavedProjectAndUndoesByteForByte) {
  LaneMenuPanel p;
  p.d.driver.frame(p.d.body);
  p.d.driver.frame(p.d.body);
  ASSERT_FALSE(project::read_scene_music_clips(p.f.first_scene())) << "the music was never split";

  // Fade in Off on the music's one clip stores the list.
  auto rows = p.right_click(1, 2000, {"Fade in", "Fade out", "Remove music"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(p.f.editor().selected_music_clip, "music");
  auto fades = p.d.submenu(rows, "Fade in", {"Off", "1 s"});
  ASSERT_EQ(fades.size(), 2u);
  p.d.click(fades["Off"]);
  EXPECT_FALSE(p.d.menu_open());
  core::Json scene = p.d.saved_scene();
  ASSERT_EQ(scene["krMusicClips"].size(), 1u);
  EXPECT_EQ(scene["krMusicClips"][0]["id"], "music");
  EXPECT_EQ(scene["krMusicClips"][0]["fadeInMs"], 0);
  EXPECT_EQ(scene["krMusicClips"][0]["fadeOutMs"], 1000);
  // Every refresh stores the music's derived clip, so the document the
  // later undos give back byte for byte is the one from here.
  const std::string before = app::testing::written(p.f.editor());

  // Right-clicked 700 ms into the take, the playhead moved away, then Split
  // here: the split is at the right-clicked time.
  const auto placement = [&] {
    for (const auto& v : engine::voice_over_placements(p.f.first_scene(), p.f.editor().session.segments)) {
      if (v.id == "m") return v;
    }
    return engine::VoiceOverPlacement{};
  };
  const double start = placement().output_start_ms;
  rows = p.right_click(0, start + 700, {"Split here", "Volume"});
  ASSERT_EQ(rows.size(), 2u);
  const double at = p.f.editor().timeline.context_menu_time_ms;
  EXPECT_NEAR(at, start + 700, 1000 / p.f.editor().timeline.px_per_second);
  p.f.editor().playhead_ms = 0;
  p.d.click(rows["Split here"]);
  EXPECT_FALSE(p.d.menu_open());
  EXPECT_NEAR(placement().output_end_ms, at, 1e-6);
  EXPECT_EQ(p.d.saved_scene()["voiceOvers"].size(), 6u);

  // Volume 150%.
  rows = p.right_click(0, start + 100, {"Volume"});
  auto volumes = p.d.submenu(rows, "Volume", {"50%", "100%", "150%", "200%"});
  ASSERT_EQ(volumes.size(), 4u);
  p.d.click(volumes["150%"]);
  EXPECT_FALSE(p.d.menu_open());
  EXPECT_EQ(p.f.take_of("m").volume, 1.5);
  bool stored = false;
  scene = p.d.saved_scene();
  for (core::Json& take : scene["voiceOvers"]) {
    if (take["id"] == "m") stored = take["volume"] == 1.5;
  }
  EXPECT_TRUE(stored);

  // Rename opens the Chapters section; no step.
  p.f.editor().sidebar_open = false;
  const std::size_t steps = p.f.editor().undo_history.size();
  rows = p.d.open_menu(app::kChapterMarkerMenu, "ch", 0, {"Rename", "Remove chapter"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_LT(rows["Rename"].y, rows["Remove chapter"].y);
  p.d.click(rows["Rename"]);
  EXPECT_FALSE(p.d.menu_open());
  EXPECT_TRUE(p.f.editor().sidebar_open);
  EXPECT_EQ(p.f.editor().sidebar_section, app::SidebarSection::Chapters);
  EXPECT_EQ(p.f.editor().selected_chapter, "ch");
  EXPECT_EQ(p.f.editor().undo_history.size(), steps);

  // Remove chapter on the selected chapter clears the selection.
  rows = p.d.open_menu(app::kChapterMarkerMenu, "ch", 0, {"Remove chapter"});
  p.d.click(rows["Remove chapter"]);
  EXPECT_FALSE(p.f.editor().selected_chapter);
  EXPECT_EQ(p.d.saved_scene()["krChapters"].size(), 0u);

  ASSERT_EQ(p.f.editor().undo_history.size(), 4u);
  for (int i = 0; i < 3; ++i) app::editor_undo(p.f.editor());
  EXPECT_EQ(app::testing::written(p.f.editor()), before);
  app::editor_undo(p.f.editor());
  EXPECT_EQ(app::find_music_clip(p.f.editor(), "music")->fadeInMs, 1000) << "the fade undone";
}

// "Add chapter here" places the chapter at the stored time, not where the
// pointer is when the row is clicked nor at the playhead; past the end it
// is clamped to the end less 1 ms.
TEST(LaneMenus, AddChapterHereActsAtTheRightClickTime) {
  LaneMenuPanel p;
  p.d.driver.frame(p.d.body);
  const double end = p.f.editor().timeline_end_ms();
  for (const auto& [asked, expected_output] : {std::pair{2500.0, 2500.0}, {end + 5000, end - 1}}) {
    p.f.editor().playhead_ms = 1000;
    auto rows = p.d.open_menu(app::kChapterLaneMenu, "", asked, {"Add chapter here"});
    ASSERT_EQ(rows.size(), 1u);
    p.d.click(rows["Add chapter here"]);
    EXPECT_FALSE(p.d.menu_open());
    const auto chapters = project::read_scene_chapters(p.f.first_scene());
    ASSERT_FALSE(chapters.empty());
    const auto expected = engine::card_at_time(p.f.first_scene(), p.f.editor().session.segments, expected_output);
    EXPECT_EQ(chapters.back().sourceMs, expected.source_ms) << asked;
    EXPECT_EQ(p.f.editor().selected_chapter, chapters.back().id);
  }
}

// A take removed while its menu is open leaves the menu empty; a music
// clip removed keeps its rows without the fades.
TEST(LaneMenus, AnItemGoneWhileItsMenuIsOpen) {
  LaneMenuPanel p;
  p.d.driver.frame(p.d.body);
  auto rows = p.right_click(0, 3200, {"Split here"});
  ASSERT_EQ(rows.size(), 1u);
  std::erase_if(p.f.first_scene().voiceOvers, [](const project::VoiceOver& v) { return v.id == "m"; });
  app::editor_after_edit(p.f.editor());
  p.d.driver.frame(p.d.body);
  ASSERT_TRUE(p.d.menu_open());
  EXPECT_TRUE(p.d.rows_of({"Split here", "Delete voice-over"}).empty());
  p.d.click({1200, 780});
  EXPECT_FALSE(p.d.menu_open()) << "a click elsewhere dismisses it";

  rows = p.right_click(1, 2000, {"Fade in"});
  ASSERT_EQ(rows.size(), 1u);
  p.f.editor().session.package.project.config.audio.backgroundAudioFileName.reset();
  app::editor_after_edit(p.f.editor());
  p.d.driver.frame(p.d.body);
  rows = p.d.rows_of({"Fade in", "Mute music", "Remove music"});
  EXPECT_FALSE(rows.contains("Fade in"));
  EXPECT_TRUE(rows.contains("Mute music"));
  EXPECT_TRUE(rows.contains("Remove music"));
}

}  // namespace
}  // namespace kr::studio
