#include "app/timeline/gestures.hpp"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/document/items.hpp"
#include "project/document/zoom.hpp"
#include "session/layer_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/timeline/range_items_test_support.hpp"
#include "app/timeline/zoom_mask.hpp"

namespace kr::app {
namespace {

using session::testing::video_slice;

using testing::scene_of;
using testing::written;

using testing::mask;
using testing::zoom;

// An editor on a 20 s recording. The view puts 100 px on a second with no
// scroll, so output time t (of a whole recording) lies at x = 12 + t / 10.
class TimelineGestures : public ::testing::Test {
 protected:
  TimelineGestures() { set_slices({video_slice("s0", 0, kDuration)}); }

  void set_slices(std::vector<project::Slice> slices) {
    scene_of(editor()).slices = std::move(slices);
    editor().session.sources.duration_ms = kDuration;
    editor_after_edit(editor());
    editor().undo_history.clear();
    editor().playhead_ms = 19000;
  }
  EditorState& editor() { return shell.editor(); }
  static float x_at(double output_ms) { return 12 + static_cast<float>(output_ms / 10); }

  // One frame with the pointer at `x`.
  bool frame(float x, bool held = true, bool shift = false, bool known = true, bool focused = true) {
    const TimelineAxis axis = timeline_axis(editor().session.segments);
    return update_timeline_gestures(editor().timeline, editor(), scale, axis, {known, x, 0, held, shift, focused});
  }
  void begin_range(bool is_mask, const std::string& id, RangeDragMode mode, bool start_edge, float press_x,
                   std::vector<double> snap_times = {}) {
    editor().timeline.range_drag =
        begin_zoom_mask_drag(editor(), is_mask, id, {mode, start_edge, 0}, press_x, snap_times, kDuration);
    ASSERT_TRUE(editor().timeline.range_drag);
  }
  std::pair<double, double> zoom_range(std::size_t i) {
    const project::Zoom& z = scene_of(editor()).zooms.at(i);
    return {z.sourceStartMs, z.sourceEndMs};
  }

  static constexpr double kDuration = 20000;
  TimelineScale scale{0, 100, 0};
  testing::EditorApp shell;
};

TEST_F(TimelineGestures, ZoomAndMaskDragsFollowThePointerSnapAndClamp) {
  struct Case {
    const char* name;
    bool is_mask;
    RangeDragMode mode;
    bool start_edge;
    double press_ms, to_ms;  // pointer at press and now, output ms
    std::vector<double> snap_times;
    bool shift;
    double start, end;  // of the dragged item (index 0) afterwards
  };
  const auto Move = RangeDragMode::Move;
  const auto Trim = RangeDragMode::Trim;
  const std::vector<Case> cases = {
      {"moved against its neighbour keeps its length", false, Move, false, 3000, 6000, {}, false, 3000, 5000},
      {"moved before 0 stops at 0", false, Move, false, 3000, 0, {}, false, 0, 2000},
      {"both edges in reach: the nearer (end)", false, Move, false, 3000, 3500, {2530, 4520}, false, 2520, 4520},
      {"both edges in reach at equal pulls: the start", false, Move, false, 3000, 3500, {2530, 4470}, false, 2530, 4530},
      {"Shift: no snap", false, Move, false, 3000, 3500, {2530}, true, 2500, 4500},
      {"start trimmed past the end keeps 100 ms", false, Trim, true, 2000, 9000, {}, false, 3900, 4000},
      {"end trimmed into the neighbour stops at it", false, Trim, false, 4000, 9000, {}, false, 2000, 5000},
      {"mask start trimmed with Shift, whole ms", true, Trim, true, 3000, 2123.4, {2130}, true, 2123, 6000},
      {"mask start trimmed snaps", true, Trim, true, 3000, 2123.4, {2130}, false, 2130, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_of(editor()).zooms = {zoom("a", 2000, 4000), zoom("b", 5000, 7000)};
    scene_of(editor()).masks = {mask("m", 3000, 6000)};
    editor_after_edit(editor());
    editor().undo_history.clear();
    const std::string before = written(editor());
    begin_range(c.is_mask, c.is_mask ? "m" : "a", c.mode, c.start_edge, x_at(c.press_ms), c.snap_times);
    EXPECT_TRUE(frame(x_at((c.press_ms + c.to_ms) / 2), true, c.shift));
    EXPECT_TRUE(frame(x_at(c.to_ms), true, c.shift));
    EXPECT_FALSE(frame(x_at(c.to_ms), false, c.shift));
    const project::Scene& scene = scene_of(editor());
    const double start = c.is_mask ? scene.masks[0].sourceStartMs : scene.zooms[0].sourceStartMs;
    const double end = c.is_mask ? scene.masks[0].sourceEndMs : scene.zooms[0].sourceEndMs;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    EXPECT_FALSE(editor().timeline.range_drag);
    EXPECT_FALSE(editor().timeline.snap_guide.active);
    ASSERT_EQ(editor().undo_history.size(), 1u);
    editor_undo(editor());
    EXPECT_EQ(written(editor()), before);
  }
}

TEST_F(TimelineGestures, TheCommitTakesOneStepOrNone) {
  scene_of(editor()).zooms = {zoom("a", 2000, 4000)};
  editor_after_edit(editor());
  editor().undo_history.clear();
  const std::string before = written(editor());

  // Out and back to the start: no step.
  begin_range(false, "a", RangeDragMode::Move, false, x_at(3000));
  for (double t : {3500.0, 5000.0, 3000.0}) frame(x_at(t));
  frame(x_at(3000), false);
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_EQ(written(editor()), before);

  // Shift mid-drag unsnaps; released, it snaps again; the pointer leaving
  // the window keeps the last edit; many frames make one step.
  begin_range(false, "a", RangeDragMode::Move, false, x_at(3000), {2530});
  frame(x_at(3500));
  EXPECT_EQ(zoom_range(0), std::pair(2530.0, 4530.0));
  EXPECT_TRUE(editor().timeline.snap_guide.active);
  frame(x_at(3500), true, true);
  EXPECT_EQ(zoom_range(0), std::pair(2500.0, 4500.0));
  EXPECT_FALSE(editor().timeline.snap_guide.active);
  frame(x_at(3500));
  EXPECT_EQ(zoom_range(0), std::pair(2530.0, 4530.0));
  EXPECT_TRUE(frame(-50, true, false, false));
  EXPECT_EQ(zoom_range(0), std::pair(2530.0, 4530.0));
  EXPECT_TRUE(editor().undo_history.empty());
  // A focus loss ends the drag as a release.
  EXPECT_FALSE(frame(x_at(3500), true, false, true, false));
  EXPECT_FALSE(editor().timeline.range_drag);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  editor_undo(editor());
  EXPECT_EQ(written(editor()), before);

  // The item removed mid-drag: later frames change nothing and the release
  // still commits the change.
  begin_range(false, "a", RangeDragMode::Move, false, x_at(3000));
  frame(x_at(4000));
  scene_of(editor()).zooms.clear();
  frame(x_at(5000));
  EXPECT_TRUE(scene_of(editor()).zooms.empty());
  frame(x_at(5000), false);
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

TEST_F(TimelineGestures, UndoAndOtherEditsMidDragCloseTheDragFirst) {
  scene_of(editor()).zooms = {zoom("a", 2000, 4000)};
  editor_after_edit(editor());
  editor().undo_history.clear();
  const std::string before = written(editor());

  // Undo mid-drag: the drag's step is taken and undone; the held button
  // changes nothing afterwards.
  begin_range(false, "a", RangeDragMode::Move, false, x_at(3000));
  frame(x_at(4000));
  editor_undo(editor());
  EXPECT_FALSE(editor().timeline.range_drag);
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_EQ(editor().redo_history.size(), 1u);
  EXPECT_EQ(written(editor()), before);
  EXPECT_FALSE(frame(x_at(6000)));
  EXPECT_EQ(written(editor()), before);

  // Another edit landing mid-drag stacks above the drag's step.
  begin_range(false, "a", RangeDragMode::Move, false, x_at(3000));
  frame(x_at(4000));
  end_continuous_edits(editor());
  undoable_edit(editor(), [&] { scene_of(editor()).zooms.push_back(zoom("b", 9000, 9500)); });
  ASSERT_EQ(editor().undo_history.size(), 2u);
  editor_undo(editor());
  EXPECT_EQ(zoom_range(0), std::pair(3000.0, 5000.0));
  editor_undo(editor());
  EXPECT_EQ(written(editor()), before);
}

TEST_F(TimelineGestures, WithoutSegmentsARangeDoesNotMove) {
  set_slices({});
  scene_of(editor()).zooms = {zoom("a", 2000, 4000)};
  begin_range(false, "a", RangeDragMode::Move, false, x_at(3000));
  frame(x_at(6000));
  frame(x_at(6000), false);
  EXPECT_EQ(zoom_range(0), std::pair(2000.0, 4000.0));
  EXPECT_TRUE(editor().undo_history.empty());
}

TEST_F(TimelineGestures, ClipEdgesTrimWithinTheirBounds) {
  struct Case {
    const char* name;
    std::vector<project::Slice> slices;
    std::size_t index;
    bool start_edge;
    float move_px;
    bool shift;
    double playhead;
    double start, end;  // of the slice afterwards
    std::size_t steps;
  };
  const std::vector<Case> cases = {
      {"start stops at a seamless predecessor's end",
       {video_slice("a", 0, 4000), video_slice("b", 5000, 12000)}, 1, true, -300, false, 19000, 4000, 12000, 1},
      {"start goes back to 0 after a later part",
       {video_slice("a", 8000, 12000), video_slice("b", 2000, 6000)}, 1, true, -500, false, 19000, 0, 6000, 1},
      {"end dragged left keeps 100 ms", {video_slice("a", 1000, 5000)}, 0, false, -900, false, 19000, 1000, 1100, 1},
      {"a clip of 100 ms cannot shorten", {video_slice("a", 1000, 1100)}, 0, false, -50, false, 19000, 1000, 1100, 0},
      {"a move under half a ms rounds back: no step", {video_slice("a", 1000, 5000)}, 0, false, 0.04f, true, 19000,
       1000, 5000, 0},
      {"end snaps to the playhead", {video_slice("a", 1000, 5000)}, 0, false, 12.34f, false, 4130, 1000, 5130, 1},
      {"Shift follows exactly, whole ms", {video_slice("a", 1000, 5000)}, 0, false, 12.34f, true, 4130, 1000, 5123,
       1},
      {"end stops at the recording's end", {video_slice("a", 1000, 5000)}, 0, false, 9000, false, 19000, 1000,
       kDuration, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_slices(c.slices);
    editor().playhead_ms = c.playhead;
    editor().selected_zoom = "z";
    const std::string before = written(editor());
    const engine::Segment segment = editor().session.segments[c.index];
    const float press = x_at(c.start_edge ? segment.output_start_ms : segment.output_end_ms);
    ASSERT_TRUE(begin_clip_edge_drag(editor().timeline, editor(), c.index, c.start_edge, press));
    EXPECT_EQ(editor().selected_cut, c.index);
    EXPECT_FALSE(editor().selected_zoom);
    frame(press + c.move_px / 2, true, c.shift);
    frame(press + c.move_px, true, c.shift);
    frame(press + c.move_px, false, c.shift);
    const project::Slice& slice = scene_of(editor()).slices[c.index];
    EXPECT_EQ(slice.sourceStartMs, c.start);
    EXPECT_EQ(slice.sourceEndMs, c.end);
    ASSERT_EQ(editor().undo_history.size(), c.steps);
    if (c.steps == 0) continue;
    editor_undo(editor());
    EXPECT_EQ(written(editor()), before);
  }
}

TEST_F(TimelineGestures, NoClipEdgeDragOnCardsOrMissingSlices) {
  project::Slice card = video_slice("c", 0, 0);
  card.krCard = project::Card{};
  card.krCard->durationMs = 2000;
  set_slices({card, video_slice("a", 0, 5000)});
  EXPECT_FALSE(begin_clip_edge_drag(editor().timeline, editor(), 0, true, 12));
  EXPECT_FALSE(begin_clip_edge_drag(editor().timeline, editor(), 2, true, 12));
  EXPECT_FALSE(editor().timeline.range_drag);
  EXPECT_TRUE(begin_clip_edge_drag(editor().timeline, editor(), 1, false, 712));
}

TEST_F(TimelineGestures, SelectZoomOrMaskKeepsTheAudioSelections) {
  editor().selected_layer_item = "l";
  editor().selected_cut = 1;
  editor().selected_voice_over = "v";
  select_zoom_or_mask(editor(), false, "z");
  EXPECT_EQ(editor().selected_zoom, "z");
  EXPECT_FALSE(editor().selected_layer_item);
  EXPECT_FALSE(editor().selected_cut);
  EXPECT_EQ(editor().selected_voice_over, "v");
  select_zoom_or_mask(editor(), true, "m");
  EXPECT_EQ(editor().selected_mask, "m");
  EXPECT_FALSE(editor().selected_zoom);
  EXPECT_FALSE(editor().selected_voice_over);
}

TEST(AudioLaneAtY, CountsFromTheFirstLaneAndClampsToOneNewLane) {
  struct Case {
    float y;
    std::uint32_t lane;
  };
  // The ruler at 100: the first lane from 228, 48 px a lane, 2 lanes at press.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : std::vector<Case>{{228, 0}, {275.9f, 0}, {276, 1}, {0, 0}, {324, 2}, {5000, 2}, {nan, 1},
                                         {std::numeric_limits<float>::infinity(), 1}}) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(audio_lane_at_y(c.y, 100, 2, 1), c.lane);
  }
}

}  // namespace
}  // namespace kr::app
