// The clip row inside the timeline panel, driven in the headless toolkit:
// a click selects and seeks, a drag across the boxes scrubs, a right click
// selects and opens the clip's menu at the time under the pointer, a drag on
// an edge handle starts that edge's trim, and the cut badges draw only after
// the first clip.

#include "studio/timeline/clip_row.hpp"

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/axis.hpp"
#include "app/editor/editor_state.hpp"
#include "engine/engine_test_support.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

using engine::testing::card_slice;
using engine::testing::video_slice;
using ui::testing::WidgetDriver;

// 30 s of recording, a 5 s card, 30 s more: 65 s on the axis.
app::EditorState row_editor() {
  session::EditSession session;
  session.package.project.scenes.push_back(project::new_recording_scene("Default", 0));
  std::vector<project::Slice> slices{video_slice("a", 0, 30000), card_slice("c", 30000, 5000),
                                     video_slice("b", 40000, 70000)};
  session.package.project.scenes[0].slices = slices;
  session.segments = engine::timeline_segments(slices);
  return app::EditorState(std::move(session));
}

struct RowFixture {
  app::EditorState editor = row_editor();
  WidgetDriver driver;
  std::function<void()> body = [this] { editor_timeline_panel(editor); };
  static constexpr float kLeft = 8;
  static constexpr float kTop = 8;

  RowFixture() {
    driver.frame(body);  // the first frame fits the timeline
  }
  float x_of(double output_ms) const {
    const app::TimelineScale scale{kLeft, editor.timeline.px_per_second, editor.timeline.scroll_x};
    return app::timeline_time_to_x(scale, app::timeline_axis(editor.session.segments), output_ms).first;
  }
  ImVec2 on_row(double output_ms) const { return {x_of(output_ms), kTop + 89}; }
  // The pointer rests over `at` for two frames first: a hit area takes the
  // pointer from the frame after it arrives.
  void rest(ImVec2 at) {
    driver.hover(at, body);
    driver.hover(at, body);
  }
  double ms_per_px() const { return 1000 / editor.timeline.px_per_second; }
};

TEST(ClipRow, AClickSelectsTheClipAndSeeksThere) {
  RowFixture f;
  f.editor.selected_zoom = "z";
  f.rest(f.on_row(50000));
  f.driver.click(f.on_row(50000), f.body);
  EXPECT_EQ(f.editor.selected_cut, 2u);
  EXPECT_FALSE(f.editor.selected_zoom);
  EXPECT_NEAR(f.editor.playhead_ms, 50000, f.ms_per_px());

  // A title card opens the sidebar on the general section from the agent's.
  f.editor.sidebar_open = false;
  f.rest(f.on_row(32000));
  f.driver.click(f.on_row(32000), f.body);
  EXPECT_EQ(f.editor.selected_cut, 1u);
  EXPECT_EQ(f.editor.sidebar_section, app::SidebarSection::General);
  EXPECT_TRUE(f.editor.sidebar_open);
}

TEST(ClipRow, ADragAcrossTheClipsScrubsWithoutAStep) {
  RowFixture f;
  f.rest(f.on_row(10000));
  f.driver.press_at(f.on_row(10000), f.body);
  for (double t : {15000.0, 25000.0, 40000.0}) {
    f.driver.move_to(f.on_row(t), f.body);
    EXPECT_NEAR(f.editor.playhead_ms, t, f.ms_per_px()) << t;
  }
  f.driver.release_at(f.on_row(40000), f.body);
  EXPECT_TRUE(f.editor.undo_history.empty());
  EXPECT_FALSE(f.editor.timeline.range_drag);
}

TEST(ClipRow, ARightClickSelectsAndOpensTheMenuAtThePointersTime) {
  RowFixture f;
  f.editor.playhead_ms = 60000;
  f.rest(f.on_row(12000));
  f.driver.secondary_click(f.on_row(12000), f.body);
  EXPECT_EQ(f.editor.selected_cut, 0u);
  ASSERT_TRUE(f.editor.timeline.menu);
  EXPECT_EQ(f.editor.timeline.menu->kind, "clip");
  EXPECT_EQ(f.editor.timeline.menu->slice, 0u);
  EXPECT_NEAR(f.editor.timeline.context_menu_time_ms, 12000, f.ms_per_px());
  EXPECT_DOUBLE_EQ(f.editor.playhead_ms, 60000) << "a right click does not seek";
}

TEST(ClipRow, AnEdgeHandleStartsTheClipsTrim) {
  RowFixture f;
  // The end handle of the first clip: 6 px inside its box's right edge.
  const ImVec2 handle{f.x_of(30000) - 4.5f, RowFixture::kTop + 89};
  f.rest(handle);
  f.driver.press_at(handle, f.body);
  f.driver.move_to({handle.x - 20, handle.y}, f.body);
  ASSERT_TRUE(f.editor.timeline.range_drag) << "the drag past the threshold starts the trim";
  f.driver.move_to({handle.x - 40, handle.y}, f.body);
  f.driver.release_at({handle.x - 40, handle.y}, f.body);
  f.driver.frame(f.body);
  EXPECT_FALSE(f.editor.timeline.range_drag);
  EXPECT_EQ(f.editor.undo_history.size(), 1u);
  EXPECT_LT(f.editor.session.package.project.scenes[0].slices[0].sourceEndMs, 30000);

  // A card has no handles: a drag at its edge scrubs.
  const ImVec2 card_edge{f.x_of(35000) - 4.5f, RowFixture::kTop + 89};
  f.rest(card_edge);
  f.driver.press_at(card_edge, f.body);
  f.driver.move_to({card_edge.x - 20, card_edge.y}, f.body);
  EXPECT_FALSE(f.editor.timeline.range_drag);
  f.driver.release_at({card_edge.x - 20, card_edge.y}, f.body);
}

TEST(ClipRow, CutBadgesFollowTheFirstClip) {
  RowFixture f;
  f.driver.frame(f.body);
  const ImU32 marker = ui::to_imgui_u32(ui::current_palette()[ui::kLabelHue1]);
  const float badge_y = RowFixture::kTop + 38;
  EXPECT_EQ(f.driver.count_in({f.x_of(0) - 12, badge_y - 12}, {f.x_of(0) + 12, badge_y + 12}, marker), 0);
  EXPECT_GT(f.driver.count_in({f.x_of(30000) - 12, badge_y - 12}, {f.x_of(30000) + 12, badge_y + 12}, marker), 0);
  EXPECT_GT(f.driver.count_in({f.x_of(35000) - 12, badge_y - 12}, {f.x_of(35000) + 12, badge_y + 12}, marker), 0);
}

}  // namespace
}  // namespace kr::studio
