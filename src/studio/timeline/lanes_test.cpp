// The zoom and mask rows, the chapters lane and the layer lanes driven in
// the headless toolkit through the timeline panel on a real package: clicks
// select and seek, right clicks select and keep the playhead, double clicks
// add a zoom or a chapter, drags move and trim items, and each drag is one
// undo step.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/editor_edit.hpp"
#include "app/testing/layer_test_support.hpp"
#include "app/editor/axis.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/range_items_test_support.hpp"
#include "engine/chapters.hpp"
#include "engine/engine_test_support.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using engine::testing::card_slice;
using engine::testing::video_slice;
using ui::testing::WidgetDriver;

// An 8 s recording at 100 px a second, the panel at (8, 8).
struct LanesPanel {
  app::testing::LayerEditor f;
  WidgetDriver driver;
  std::function<void()> body = [this] { editor_timeline_panel(editor()); };
  static constexpr float kLeft = 8;
  static constexpr float kTop = 8;

  LanesPanel() { settle(); }
  app::EditorState& editor() { return f.editor(); }
  project::Scene& scene() { return f.scene(); }
  // Takes the project as opened, at 100 px a second without scroll.
  void settle(float px_per_second = 100, float scroll = 0) {
    f.settle();
    editor().timeline.fitted = true;
    editor().timeline.px_per_second = px_per_second;
    editor().timeline.scroll_x = scroll;
    editor().timeline.rows_memo.reset();
  }
  app::TimelineLayout layout() { return app::timeline_layout(app::timeline_rows(editor(), editor().timeline)); }
  float x_of(double output_ms) {
    const app::TimelineScale scale{kLeft, editor().timeline.px_per_second, editor().timeline.scroll_x};
    return app::timeline_time_to_x(scale, app::timeline_axis(editor().session.segments), output_ms).first;
  }
  float zoom_row_y() { return kTop + layout().zoom_row + 24; }
  float mask_row_y() { return kTop + layout().mask_row + 24; }
  float chapter_y() { return kTop + layout().chapter_band + 10; }
  float layer_y(int lane) { return kTop + layout().layer_block + 44 * static_cast<float>(lane) + 20; }

  // The toolkit finds the window under a pointer that arrived one frame
  // later, and the item under it the frame after that.
  void hover(ImVec2 at) {
    driver.hover(at, body);
    driver.hover(at, body);
  }
  void click(ImVec2 at) {
    hover(at);
    driver.click(at, body);
    driver.frame(body);
  }
  void secondary_click(ImVec2 at) {
    hover(at);
    driver.secondary_click(at, body);
    driver.frame(body);
  }
  // A press at `from`, moves of `step` px to `to`, and a release there.
  void drag(ImVec2 from, ImVec2 to, float step = 10) {
    hover(from);
    driver.press_at(from, body);
    const float dx = to.x - from.x;
    const int steps = std::max(1, static_cast<int>(std::abs(dx) / step));
    for (int i = 1; i <= steps; ++i) driver.move_to({from.x + dx * static_cast<float>(i) / static_cast<float>(steps), to.y}, body);
    driver.release_at(to, body);
    driver.frame(body);
  }
  std::size_t steps() { return editor().undo_history.size(); }
};

TEST(ZoomRow, AClickSelectsAndSeeksARightClickSelectsAndKeepsThePlayhead) {
  LanesPanel p;
  p.scene().zooms = {app::testing::zoom("z", 1000, 3000)};
  p.settle();
  p.click({p.x_of(2000), p.zoom_row_y()});
  EXPECT_EQ(p.editor().selected_zoom, "z");
  EXPECT_NEAR(p.editor().playhead_ms, 2000, 10);

  p.editor().selected_zoom.reset();
  p.secondary_click({p.x_of(2500), p.zoom_row_y()});
  EXPECT_EQ(p.editor().selected_zoom, "z");
  EXPECT_NEAR(p.editor().playhead_ms, 2000, 10);
  ASSERT_TRUE(p.editor().timeline.menu);
  EXPECT_EQ(p.editor().timeline.menu->kind, "zoom");
  EXPECT_NEAR(p.editor().timeline.context_menu_time_ms, 2500, 10);
}

TEST(ZoomRow, AnItemOver18PxHasTrimHandlesAndOneOf18PxIsMovedFromItsEdge) {
  // 10 ms a pixel: 210 ms makes an 18 px item, 220 ms a 19 px one. Dragging
  // 2 px inside the left edge by 100 ms trims the start when there is a
  // handle, else moves the whole item.
  struct Case {
    double length;
    double want_start, want_end;
  };
  for (const Case& c : {Case{210, 1100, 1310}, Case{220, 1100, 1220}}) {
    LanesPanel p;
    p.scene().zooms = {app::testing::zoom("z", 1000, 1000 + c.length)};
    p.settle();
    const std::string before = app::testing::written(p.editor());
    const float at = p.x_of(1000) + 1.5f + 2;
    p.drag({at, p.zoom_row_y()}, {at + 10, p.zoom_row_y()}, 2);
    const project::Zoom& zoom = p.scene().zooms.front();
    EXPECT_DOUBLE_EQ(zoom.sourceStartMs, c.want_start) << c.length;
    EXPECT_DOUBLE_EQ(zoom.sourceEndMs, c.want_end) << c.length;
    EXPECT_EQ(p.steps(), 1u) << c.length;
    app::editor_undo(p.editor());
    EXPECT_EQ(app::testing::written(p.editor()), before) << c.length;
  }
}

TEST(ZoomRow, WithoutZoomsAClickBelowTheLanesSeeksAndADoubleClickAddsAZoom) {
  LanesPanel p;
  const float below = p.zoom_row_y() + 80;
  p.click({p.x_of(6000), below});
  EXPECT_NEAR(p.editor().playhead_ms, 6000, 10);
  p.driver.hover({p.x_of(4000), below}, p.body);
  p.driver.double_click({p.x_of(4000), below}, p.body);
  p.driver.frame(p.body);
  ASSERT_EQ(p.scene().zooms.size(), 1u);
  EXPECT_NEAR(p.scene().zooms.front().sourceStartMs, 4000, 10);
  ASSERT_TRUE(p.editor().notice);
  EXPECT_EQ(p.editor().notice->text, "Added zoom");
  // The pair's first click seeked; the second did not move it again.
  EXPECT_NEAR(p.editor().playhead_ms, 4000, 10);
}

TEST(MaskRow, ItsMenuActsAtTheRightClickedTimeWhereverThePlayheadIs) {
  LanesPanel p;
  p.scene().masks = {app::testing::mask("m", 6000, 7000)};
  p.settle();
  p.editor().playhead_ms = 500;
  p.secondary_click({p.x_of(2500), p.mask_row_y()});
  ASSERT_TRUE(p.editor().timeline.menu);
  EXPECT_EQ(p.editor().timeline.menu->kind, "mask-row");
  EXPECT_NEAR(p.editor().timeline.context_menu_time_ms, 2500, 10);
  EXPECT_DOUBLE_EQ(p.editor().playhead_ms, 500);
}

project::Chapter chapter(std::string id, std::string title, double source_ms) {
  project::Chapter c;
  c.id = std::move(id);
  c.title = std::move(title);
  c.sourceMs = source_ms;
  return c;
}

TEST(ChaptersLane, ADoubleClickOnTheEmptyLaneAddsAChapterThere) {
  LanesPanel p;
  p.driver.hover({p.x_of(4000), p.chapter_y()}, p.body);
  p.driver.double_click({p.x_of(4000), p.chapter_y()}, p.body);
  p.driver.frame(p.body);
  const std::vector<project::Chapter> chapters = project::read_scene_chapters(p.scene());
  ASSERT_EQ(chapters.size(), 1u);
  EXPECT_NEAR(chapters.front().sourceMs, 4000, 10);
  EXPECT_EQ(p.editor().selected_chapter, chapters.front().id);
  EXPECT_NEAR(p.editor().playhead_ms, 4000, 10);
  EXPECT_EQ(p.steps(), 1u);
}

TEST(ChaptersLane, AClickOnAPillSelectsItOpensTheSidebarAndSeeks) {
  LanesPanel p;
  project::write_scene_chapters(p.scene(), {chapter("c", "Intro", 2000)});
  p.settle();
  p.editor().selected_zoom = "x";
  p.editor().sidebar_open = false;
  p.click({p.x_of(2000) + 10, p.chapter_y()});
  EXPECT_EQ(p.editor().selected_chapter, "c");
  EXPECT_FALSE(p.editor().selected_zoom);
  EXPECT_TRUE(p.editor().sidebar_open);
  EXPECT_EQ(p.editor().sidebar_section, app::SidebarSection::Chapters);
  EXPECT_NEAR(p.editor().playhead_ms, 2000, 1e-6);
}

TEST(ChaptersLane, APillDroppedOnACardHoldsTheCardAndIsOneUndoStep) {
  LanesPanel p;
  p.scene().slices = {video_slice("a", 0, 3000), card_slice("card", 3000, 2000), video_slice("b", 3000, 8000)};
  project::write_scene_chapters(p.scene(), {chapter("c", "Intro", 1000)});
  p.settle();
  const std::string before = app::testing::written(p.editor());
  p.drag({p.x_of(1000) + 5, p.chapter_y()}, {p.x_of(4000) + 5, p.chapter_y()});
  std::vector<project::Chapter> chapters = project::read_scene_chapters(p.scene());
  EXPECT_EQ(chapters.front().card, "card");
  EXPECT_DOUBLE_EQ(chapters.front().sourceMs, 3000);
  EXPECT_EQ(p.steps(), 1u);
  app::editor_undo(p.editor());
  EXPECT_EQ(app::testing::written(p.editor()), before);
}

TEST(ChaptersLane, ADragBackToItsStartIsNoStep) {
  LanesPanel p;
  project::write_scene_chapters(p.scene(), {chapter("c", "Intro", 1000)});
  p.settle();
  const float at = p.x_of(1000) + 5;
  p.hover({at, p.chapter_y()});
  p.driver.press_at({at, p.chapter_y()}, p.body);
  for (float dx : {10.0f, 20.0f, 10.0f, 0.0f}) p.driver.move_to({at + dx, p.chapter_y()}, p.body);
  p.driver.release_at({at, p.chapter_y()}, p.body);
  p.driver.frame(p.body);
  EXPECT_DOUBLE_EQ(project::read_scene_chapters(p.scene()).front().sourceMs, 1000);
  EXPECT_EQ(p.steps(), 0u);
}

TEST(ChaptersLane, APillDraggedPastTheViewsEdgeAndReleasedThereIsOneStep) {
  LanesPanel p;
  project::write_scene_chapters(p.scene(), {chapter("c", "Intro", 3000)});
  // Zoomed in and scrolled: 3 s lies 200 px right of the panel's left edge.
  p.settle(400, 1000);
  const float at = p.x_of(3000) + 5;
  p.drag({at, p.chapter_y()}, {-200, p.chapter_y()});
  EXPECT_FALSE(p.editor().timeline.chapter_drag_snapshot);
  EXPECT_EQ(p.steps(), 1u);
  EXPECT_LT(project::read_scene_chapters(p.scene()).front().sourceMs, 2500);
}

TEST(LayerLanes, ClicksSelectRightClicksKeepThePlayheadAndAShortItemIsClickable) {
  LanesPanel p;
  p.f.set_tracks({app::testing::layer_lane("text", {app::testing::layer_item("t1", 1000, 1000),
                                                    app::testing::layer_item("dot", 6000, 0)})});
  p.settle();
  // A zero-length item is 2.5 px wide.
  p.click({p.x_of(6000) + 2.5f, p.layer_y(0)});
  EXPECT_EQ(p.editor().selected_layer_item, "dot");
  p.click({p.x_of(1500), p.layer_y(0)});
  EXPECT_EQ(p.editor().selected_layer_item, "t1");
  EXPECT_NEAR(p.editor().playhead_ms, 1500, 10);
  p.editor().selected_layer_item.reset();
  p.secondary_click({p.x_of(1200), p.layer_y(0)});
  EXPECT_EQ(p.editor().selected_layer_item, "t1");
  EXPECT_NEAR(p.editor().playhead_ms, 1500, 10);
  ASSERT_TRUE(p.editor().timeline.menu);
  EXPECT_EQ(p.editor().timeline.menu->kind, "layer-item");
  EXPECT_NEAR(p.editor().timeline.context_menu_time_ms, 1200, 10);
}

TEST(LayerLanes, ATitleDraggedAgainstItsNeighbourStopsThereInOneStep) {
  LanesPanel p;
  p.f.set_tracks({app::testing::layer_lane("text", {app::testing::layer_item("t1", 1000, 1000),
                                                    app::testing::layer_item("t2", 2500, 1000)})});
  p.settle();
  const std::string before = app::testing::written(p.editor());
  p.drag({p.x_of(1500), p.layer_y(0)}, {p.x_of(3500), p.layer_y(0)});
  EXPECT_DOUBLE_EQ(p.f.item("t1").outputStartMs, 1500);
  EXPECT_EQ(p.steps(), 1u);
  app::editor_undo(p.editor());
  EXPECT_EQ(app::testing::written(p.editor()), before);
}

TEST(LayerLanes, ItemsOfAHiddenLaneStayDraggable) {
  LanesPanel p;
  project::Track lane = app::testing::layer_lane("text", {app::testing::layer_item("t1", 1000, 1000)});
  lane.hidden = true;
  p.f.set_tracks({lane});
  p.settle();
  p.drag({p.x_of(1500), p.layer_y(0)}, {p.x_of(2500), p.layer_y(0)});
  EXPECT_NEAR(p.f.item("t1").outputStartMs, 2000, 1e-6);
}

}  // namespace
}  // namespace kr::studio
