// The clip menu driven in the headless toolkit through the timeline panel on
// a real package: a secondary click on a clip opens it; Detach audio, Speed
// 2×, Split here, Delete and Reset trim each land in the saved project.json,
// the speed closes the menu, Split and Delete keep it open, a disabled row
// does nothing, and five undos give the document back byte for byte.
// Also the layer clip menu's and the lane-move rows' clicks.

#include "studio/timeline/clip_menu.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/files.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_save.hpp"
#include "app/testing/layer_test_support.hpp"
#include "app/editor/axis.hpp"
#include "app/testing/clip_menu_test_support.hpp"
#include "studio/layers/layer_clip_menu.hpp"
#include "studio/timeline/menu_rows_test_support.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/menu_slot.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using engine::testing::card_slice;
using engine::testing::video_slice;
using testing::find_menu_rows;
using testing::open_menu_window;
using ui::testing::WidgetDriver;

struct ClipMenuPanel {
  app::testing::ClipMenuEditor f;
  WidgetDriver driver;
  std::function<void()> body = [this] { editor_timeline_panel(f.editor()); };
  static constexpr float kLeft = 8;
  static constexpr float kClipY = 8 + 58 + 31;  // the middle of the clip row

  float x_of(double output_ms) {
    const app::TimelineScale scale{kLeft, f.editor().timeline.px_per_second, f.editor().timeline.scroll_x};
    return app::timeline_time_to_x(scale, app::timeline_axis(f.editor().session.segments), output_ms).first;
  }
  // Right-clicks the clip row at `output_ms` and returns the rows `labels`
  // of the menu that opened.
  std::map<std::string, ImVec2> open_at(double output_ms, const std::vector<std::string>& labels) {
    const ImVec2 at{x_of(output_ms), kClipY};
    driver.hover(at, body);
    driver.secondary_click(at, body);
    driver.frame(body);
    ImGuiWindow* menu = open_menu_window();
    if (menu == nullptr) {
      ADD_FAILURE() << "no menu at " << output_ms;
      return {};
    }
    return find_menu_rows(menu, labels, [&](ImVec2 p) { driver.hover(p, body); });
  }
  void click(ImVec2 at) {
    driver.hover(at, body);
    driver.click(at, body);
    driver.frame(body);
  }
  std::string saved() {
    app::editor_save_project(f.editor(), app::SaveForm::Quiet);
    return core::read_file(f.package / "project.json").value_or("");
  }
  bool menu_open() { return open_menu_window() != nullptr; }
};

TEST(ClipMenu, EachRowLandsInTheSavedProjectAndUndoesByteForByte) {
  ClipMenuPanel p;
  p.f.set_slices({video_slice("a", 500, 8000)});
  p.driver.frame(p.body);
  p.saved();
  const std::string before = p.f.written();

  auto rows = p.open_at(1000, {"Detach audio", "Delete", "Speed (1×)"});
  ASSERT_EQ(rows.size(), 3u);
  p.click(rows["Delete"]);
  EXPECT_TRUE(p.menu_open()) << "a disabled row does nothing";
  EXPECT_EQ(p.f.slices().size(), 1u);
  p.click(rows["Detach audio"]);
  EXPECT_FALSE(p.menu_open());
  EXPECT_NE(p.saved().find("\"krAudioClips\""), std::string::npos);

  rows = p.open_at(1000, {"Speed (1×)"});
  p.driver.hover(rows["Speed (1×)"], p.body);
  p.driver.frame(p.body);
  p.driver.frame(p.body);
  ASSERT_EQ(testing::open_menu_depth(), 2) << "the speed submenu opens on hover";
  auto speeds = find_menu_rows(open_menu_window(), {"2×"}, [&](ImVec2 at) { p.driver.hover(at, p.body); });
  ASSERT_TRUE(speeds.contains("2×"));
  p.click(speeds["2×"]);
  EXPECT_FALSE(p.menu_open());
  EXPECT_NE(p.saved().find("\"timeScale\": 0.5"), std::string::npos);

  // Split at the menu's time: 2,000 ms of output is 4,000 ms into the clip.
  rows = p.open_at(2000, {"Split here"});
  const double at = p.f.editor().timeline.context_menu_time_ms;
  p.click(rows["Split here"]);
  EXPECT_TRUE(p.menu_open()) << "Split here leaves the menu open";
  ASSERT_EQ(p.f.slices().size(), 2u);
  EXPECT_NEAR(p.f.slices()[0].sourceEndMs, 500 + at * 2, 1e-6);
  EXPECT_EQ(p.f.notice(), "Split");
  p.saved();

  p.driver.frame(p.body);
  rows = find_menu_rows(open_menu_window(), {"Delete"}, [&](ImVec2 q) { p.driver.hover(q, p.body); });
  p.click(rows["Delete"]);
  EXPECT_TRUE(p.menu_open()) << "Delete leaves the menu open, on the clip now at its place";
  ASSERT_EQ(p.f.slices().size(), 1u);
  p.saved();
  rows = find_menu_rows(open_menu_window(), {"Delete"}, [&](ImVec2 q) { p.driver.hover(q, p.body); });
  p.click(rows["Delete"]);
  EXPECT_EQ(p.f.slices().size(), 1u) << "the last clip's Delete is disabled";
  p.click({1200, 700});  // beside the menu: it closes
  EXPECT_FALSE(p.menu_open());

  rows = p.open_at(100, {"Reset trim"});
  p.click(rows["Reset trim"]);
  EXPECT_EQ(p.f.slices()[0].sourceStartMs, 0);
  EXPECT_EQ(p.f.notice(), "Trim reset");
  EXPECT_NE(p.saved().find("\"sourceStartMs\": 0,"), std::string::npos);

  ASSERT_EQ(p.f.editor().undo_history.size(), 5u);
  for (int i = 0; i < 5; ++i) app::editor_undo(p.f.editor());
  EXPECT_EQ(p.f.written(), before);
}

TEST(ClipMenu, ATitleCardsMenuAndTheTransitionRows) {
  ClipMenuPanel p;
  p.f.set_slices({video_slice("a", 0, 4000), card_slice("c", 4000, 2000), video_slice("b", 4000, 8000)});
  p.driver.frame(p.body);
  auto rows = p.open_at(5000, {"Transition", "Delete title card", "Split here"});
  EXPECT_TRUE(rows.contains("Transition"));
  EXPECT_TRUE(rows.contains("Delete title card"));
  EXPECT_FALSE(rows.contains("Split here"));
  p.driver.hover(rows["Transition"], p.body);
  p.driver.frame(p.body);
  p.driver.frame(p.body);
  ASSERT_EQ(testing::open_menu_depth(), 2);
  auto choices = find_menu_rows(open_menu_window(), {"Cut", "Crossfade", "Dip to black", "Blur"},
                                [&](ImVec2 at) { p.driver.hover(at, p.body); });
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_LT(choices["Cut"].y, choices["Blur"].y);
  p.click(choices["Dip to black"]);
  EXPECT_FALSE(p.menu_open());
  ASSERT_TRUE(p.f.slices()[1].krTransition);
  EXPECT_EQ(p.f.slices()[1].krTransition->kind, "fade-black");
  EXPECT_EQ(p.f.editor().undo_history.size(), 1u);
}

TEST(ClipMenu, ASliceRemovedWhileTheTransitionMenuIsOpenOnlyCloses) {
  app::testing::ClipMenuEditor f;
  f.set_slices({video_slice("a", 0, 4000), video_slice("b", 4000, 8000)});
  WidgetDriver driver;
  bool open = true;
  const auto body = [&] {
    ui::menu_slot("##menu", open, [&] { clip_context_menu(f.editor(), 1, 5000); });
  };
  driver.frame(body);
  ImGuiWindow* menu = open_menu_window();
  ASSERT_NE(menu, nullptr);
  auto rows = find_menu_rows(menu, {"Transition"}, [&](ImVec2 at) { driver.hover(at, body); });
  driver.hover(rows["Transition"], body);
  driver.frame(body);
  driver.frame(body);
  ASSERT_EQ(testing::open_menu_depth(), 2);
  auto choices = find_menu_rows(open_menu_window(), {"Blur"}, [&](ImVec2 at) { driver.hover(at, body); });
  // Undo-like: the slice goes, the menu is still open over its index.
  f.slices().pop_back();
  app::editor_after_edit(f.editor());
  const std::string before = f.written();
  driver.hover(choices["Blur"], body);
  driver.click(choices["Blur"], body);
  driver.frame(body);
  EXPECT_EQ(f.written(), before);
  EXPECT_TRUE(f.editor().undo_history.empty());
  EXPECT_EQ(open_menu_window(), nullptr) << "an empty menu for a slice that is gone";
}

TEST(LayerClipMenu, EachRowActsAndCloses) {
  app::testing::LayerEditor f;
  f.set_tracks({app::testing::layer_lane("t", {app::testing::layer_item("a", 1000, 4000)})});
  WidgetDriver driver;
  bool open = true;
  const auto body = [&] { ui::menu_slot("##layer", open, [&] { layer_clip_menu(f.editor(), "a", 3000); }); };
  driver.frame(body);
  const std::vector<std::string> labels{"Split here", "Pin to the recording", "Delete"};
  auto rows = find_menu_rows(open_menu_window(), labels, [&](ImVec2 at) { driver.hover(at, body); });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_GE(open_menu_window()->Size.x, 170);
  driver.click(rows["Pin to the recording"], body);
  driver.frame(body);
  EXPECT_TRUE(f.item("a").link);
  EXPECT_EQ(open_menu_window(), nullptr);

  open = true;
  driver.frame(body);
  rows = find_menu_rows(open_menu_window(), {"Unpin from the recording", "Split here"},
                        [&](ImVec2 at) { driver.hover(at, body); });
  ASSERT_TRUE(rows.contains("Unpin from the recording"));
  driver.click(rows["Split here"], body);
  EXPECT_EQ(f.lanes(), "a " + f.tracks()[0].clips[1].id);
}

TEST(LaneMoveRows, TheTopLaneCannotMoveUp) {
  app::testing::ClipMenuEditor f;
  f.set_slices({video_slice("a", 0, 4000), video_slice("b", 4000, 8000)});
  app::run_clip_menu_action(f.editor(), 0, 0, app::ClipMenuAction::DetachAudio);
  const std::string id = project::read_scene_audio_clips(f.scene())->back().id;
  WidgetDriver driver;
  bool open = true;
  const auto body = [&] { ui::menu_slot("##lanes", open, [&] { layer_move_menu_items(f.editor(), id); }); };
  driver.frame(body);
  auto rows = find_menu_rows(open_menu_window(), {"Move to layer above", "Move to layer below"},
                             [&](ImVec2 at) { driver.hover(at, body); });
  ASSERT_EQ(rows.size(), 2u);
  driver.hover(rows["Move to layer above"], body);
  driver.frame(body);
  EXPECT_TRUE(driver.tooltip_shown()) << "a disabled row still shows its hover text";
  const std::size_t steps = f.editor().undo_history.size();
  driver.click(rows["Move to layer above"], body);
  EXPECT_EQ(f.editor().undo_history.size(), steps) << "disabled on the top lane";
  driver.click(rows["Move to layer below"], body);
  driver.frame(body);
  EXPECT_EQ(f.editor().undo_history.size(), steps + 1);
  EXPECT_EQ(open_menu_window(), nullptr);
}

}  // namespace
}  // namespace kr::studio
