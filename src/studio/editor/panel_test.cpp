// The timeline panel driven in the headless toolkit: the first frame's fit,
// seeking by a click on the ruler during playback, the wheel's zoom around
// the pointer, and the playhead drawn only inside the panel.

#include "studio/timeline/panel.hpp"

#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/axis.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/zoom_mask.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/testing/layer_test_support.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/editor/editor_regions.hpp"
#include "studio/timeline/audio_items_test_support.hpp"
#include "engine/engine_test_support.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

using engine::testing::video_slice;
using ui::testing::WidgetDriver;

app::EditorState minute_editor() {
  session::EditSession session;
  session.package.project.scenes.push_back(project::new_recording_scene("Default", 0));
  std::vector<project::Slice> slices{video_slice("a", 0, 30000), video_slice("b", 40000, 70000)};
  session.package.project.scenes[0].slices = slices;
  session.segments = engine::timeline_segments(slices);
  return app::EditorState(std::move(session));
}

struct PanelFixture {
  app::EditorState editor = minute_editor();
  WidgetDriver driver;
  std::function<void()> body = [this] { editor_timeline_panel(editor); };
  // The panel's left edge inside the test window's padding.
  static constexpr float kLeft = 8;
  static constexpr float kTop = 8;

  app::TimelineScale scale() const {
    return {kLeft, editor.timeline.px_per_second, editor.timeline.scroll_x};
  }
  float x_of(double output_ms) const {
    return app::timeline_time_to_x(scale(), app::timeline_axis(editor.session.segments), output_ms).first;
  }
};

TEST(TimelinePanel, FitsTheTimelineAndSeeksOnARulerClick) {
  PanelFixture f;
  f.driver.frame(f.body);
  const float width = 1280 - 2 * PanelFixture::kLeft;
  EXPECT_FLOAT_EQ(f.editor.timeline.px_per_second, (width - 24) / 60);

  ASSERT_EQ(app::toggle_playback(f.editor), app::PlaybackToggle::Started);
  const ImVec2 on_ruler{f.x_of(42000), PanelFixture::kTop + 10};
  f.driver.hover(on_ruler, f.body);
  f.driver.click(on_ruler, f.body);
  EXPECT_FALSE(f.editor.playing);
  EXPECT_NEAR(f.editor.playhead_ms, 42000, 1000 / f.editor.timeline.px_per_second);
  std::lock_guard lock(f.editor.audio.player->mutex);
  EXPECT_FALSE(f.editor.audio.player->state.playing);
  EXPECT_DOUBLE_EQ(f.editor.audio.player->state.position_ms(), f.editor.playhead_ms);
}

TEST(TimelinePanel, ADragInProgressFollowsThePointerAndEndsAsOneStep) {
  PanelFixture f;
  project::Zoom zoom = project::new_click_zoom(10000, 20000, 2);
  f.editor.session.package.project.scenes[0].zooms = {zoom};
  f.driver.frame(f.body);
  const ImVec2 press{f.x_of(15000), PanelFixture::kTop + 100};
  f.editor.timeline.range_drag = app::begin_zoom_mask_drag(f.editor, false, zoom.id, {app::RangeDragMode::Move, false, 0},
                                                           press.x, {}, 70000);
  ASSERT_TRUE(f.editor.timeline.range_drag);
  f.driver.press_at(press, f.body);
  f.driver.move_to({press.x - 50, press.y}, f.body);
  f.driver.move_to({press.x - 100, press.y}, f.body);
  const project::Zoom& moved = f.editor.session.package.project.scenes[0].zooms[0];
  const double expected = 10000 - 100 / f.editor.timeline.px_per_second * 1000;
  EXPECT_NEAR(moved.sourceStartMs, expected, 1);
  EXPECT_EQ(moved.sourceEndMs - moved.sourceStartMs, 10000);
  EXPECT_TRUE(f.editor.undo_history.empty());
  f.driver.release_at({press.x - 100, press.y}, f.body);
  EXPECT_FALSE(f.editor.timeline.range_drag);
  EXPECT_EQ(f.editor.undo_history.size(), 1u);
  EXPECT_EQ(f.editor.playhead_ms, 0);  // the drag is no seek
}

TEST(TimelinePanel, TheWheelZoomsAroundThePointer) {
  PanelFixture f;
  f.driver.frame(f.body);
  const float fit = f.editor.timeline.px_per_second;
  const ImVec2 at{f.x_of(20000), PanelFixture::kTop + 80};
  f.driver.wheel(at, 3, f.body);
  EXPECT_GT(f.editor.timeline.px_per_second, fit * 1.5f);
  EXPECT_NEAR(f.x_of(20000), at.x, 0.5);
  EXPECT_FALSE(f.editor.timeline.follow_playhead);

  // Shift turns the same wheel into a scroll.
  const float zoom = f.editor.timeline.px_per_second;
  const float scroll = f.editor.timeline.scroll_x;
  f.driver.hold_shift(true);
  f.driver.wheel(at, -1, f.body);
  f.driver.hold_shift(false);
  EXPECT_FLOAT_EQ(f.editor.timeline.px_per_second, zoom);
  EXPECT_FLOAT_EQ(f.editor.timeline.scroll_x, scroll + 50);
}

TEST(TimelinePanel, ThePlayheadShowsOnlyInsideThePanel) {
  PanelFixture f;
  const ImU32 playhead = ui::to_imgui_u32(ui::current_palette()[ui::kPlayhead]);
  f.editor.playhead_ms = 30000;
  f.driver.frame(f.body);
  const float x = f.x_of(30000);
  EXPECT_GT(f.driver.count_in({x - 7, PanelFixture::kTop + 15}, {x + 7, PanelFixture::kTop + 26}, playhead), 0);

  // Zoomed in at the start, the playhead at 30 s lies far right: not drawn.
  f.editor.timeline.px_per_second = 400;
  f.editor.timeline.scroll_x = 0;
  f.driver.frame(f.body);
  EXPECT_EQ(f.driver.count_colour(playhead), 0);
}

TEST(TimelinePanel, TheContextMenuRunsUntilItCloses) {
  PanelFixture f;
  f.driver.frame(f.body);
  app::open_timeline_menu(f.editor.timeline, {"clip", "", 1}, 1234);
  f.driver.frame(f.body);
  f.driver.frame(f.body);
  ASSERT_TRUE(f.editor.timeline.menu);
  EXPECT_EQ(f.editor.timeline.menu->slice, 1u);
  EXPECT_DOUBLE_EQ(f.editor.timeline.context_menu_time_ms, 1234);
  f.driver.click({600, 300}, f.body);  // beside the menu: it closes
  f.driver.frame(f.body);
  EXPECT_FALSE(f.editor.timeline.menu);
}

// The main view of a 1440 × 900 editor (the bottom area at its default
// height) over a project with two voice-overs, music, a title lane, a zoom
// and the chapter lane: the rows are taller than the view, which scrolls.
TEST(TimelinePanel, LanesTallerThanTheMainViewScrollIntoReach) {
  PanelFixture f;
  project::Project& project = f.editor.session.package.project;
  project::Scene& scene = project.scenes[0];
  scene.voiceOvers = {testing::voice_over_take("v1", 2000, 5000, 0), testing::voice_over_take("v2", 3000, 5000, 1)};
  project.config.audio.backgroundAudioFileName = "song.mp3";
  project::write_scene_music_clips(scene, std::vector{testing::music("m", 0, 20000, 2)});
  project::write_scene_tracks(scene, {app::testing::layer_lane("titles", {app::testing::layer_item("t", 1000, 3000)})});
  scene.zooms = {project::new_click_zoom(10000, 20000, 2)};
  const app::TimelineLayout layout = app::timeline_layout(app::timeline_rows(f.editor, f.editor.timeline));
  ASSERT_EQ(layout.audio_height, 3 * 44 + 2 * 4 + 8);
  ASSERT_GT(layout.layer_height, 0);

  ImGuiWindow* lanes = nullptr;
  const std::function<void()> body = [&] {
    ImGui::BeginChild("##main", {986, 266});
    editor_main_view(f.editor, {});
    lanes = ImGui::GetCurrentWindow()->DC.ChildWindows.back();
    ImGui::EndChild();
  };
  f.driver.frame(body);
  f.driver.frame(body);
  ASSERT_NE(lanes, nullptr);
  const float zoom_bottom_at_rest = lanes->Pos.y + layout.zoom_row + app::kRangeRowHeight;
  const float view_bottom = lanes->Pos.y + lanes->Size.y;
  ASSERT_GT(zoom_bottom_at_rest, view_bottom);
  EXPECT_FLOAT_EQ(lanes->ScrollMax.y, layout.content_height - lanes->Size.y);
  EXPECT_GT(lanes->ScrollbarSizes.x, 0);  // the scroll bar shows

  // The wheel with Alt over the rows moves them up, and neither zooms nor
  // scrolls the time.
  const float zoom = f.editor.timeline.px_per_second;
  const ImVec2 over{lanes->Pos.x + 300, lanes->Pos.y + 100};
  f.driver.hold_alt(true);
  for (int i = 0; i < 10; ++i) f.driver.wheel(over, -1, body);
  f.driver.hold_alt(false);
  f.driver.frame(body);
  EXPECT_FLOAT_EQ(lanes->Scroll.y, lanes->ScrollMax.y);
  EXPECT_FLOAT_EQ(f.editor.timeline.px_per_second, zoom);
  EXPECT_FLOAT_EQ(f.editor.timeline.scroll_x, 0);
  const float zoom_top = lanes->Pos.y - lanes->Scroll.y + layout.zoom_row;
  EXPECT_LE(zoom_top + app::kRangeRowHeight, view_bottom);

  // What came into view takes clicks: the zoom is selected.
  const ImVec2 on_zoom{lanes->Pos.x + f.x_of(15000) - PanelFixture::kLeft, zoom_top + 24};
  f.driver.hover(on_zoom, body);
  f.driver.click(on_zoom, body);
  EXPECT_EQ(f.editor.selected_zoom, scene.zooms[0].id);

  // The wheel over the scroll bar moves the rows back to the top.
  const ImVec2 on_bar{lanes->Pos.x + lanes->Size.x - 4, lanes->Pos.y + 60};
  for (int i = 0; i < 10; ++i) f.driver.wheel(on_bar, 1, body);
  f.driver.frame(body);
  EXPECT_FLOAT_EQ(lanes->Scroll.y, 0);
  EXPECT_FLOAT_EQ(f.editor.timeline.px_per_second, zoom);
}

}  // namespace
}  // namespace kr::studio
