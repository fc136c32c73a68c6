#include "app/timeline/zoom_mask.hpp"

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/document/items.hpp"
#include "project/document/zoom.hpp"
#include "session/layer_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/timeline/range_items_test_support.hpp"

namespace kr::app {
namespace {

project::Scene& scene_of(EditorState& editor) { return editor.session.package.project.scenes.front(); }

using testing::mask;
using testing::zoom;

// An editor on a 20 s recording shown whole, without zooms or masks; each
// case adds its own items.
class ZoomMaskCommands : public ::testing::Test {
 protected:
  ZoomMaskCommands() {
    scene_of(editor()).slices = {session::testing::video_slice("s0", 0, kDuration)};
    editor().session.sources.duration_ms = kDuration;
    editor_after_edit(editor());
    editor().undo_history.clear();
  }
  EditorState& editor() { return shell.editor(); }
  std::string notice() { return editor().notice ? editor().notice->text : std::string(); }

  static constexpr double kDuration = 20000;
  testing::EditorApp shell;
};

TEST_F(ZoomMaskCommands, AddZoomFindsRoomBeforeTheNextZoomAndTheEnd) {
  struct Case {
    const char* name;
    std::vector<project::Zoom> zooms;
    double t;
    std::string notice;
    double start = 0, end = 0;  // of the new zoom, when added
  };
  const std::vector<Case> cases = {
      {"no zooms: 3 s, floored", {}, 1234.7, "Added zoom", 1234, 4234},
      {"at a zoom's end", {zoom("a", 1000, 2000)}, 2000, "Added zoom", 2000, 5000},
      {"at a zoom's start", {zoom("a", 1000, 2000)}, 1000, "There is already a zoom here"},
      {"inside a zoom", {zoom("a", 1000, 2000)}, 1999.5, "There is already a zoom here"},
      {"next zoom 50 ms after", {zoom("a", 1050, 2000)}, 1000, "Not enough room for a zoom here"},
      {"next zoom 100 ms after", {zoom("a", 1100, 2000)}, 1000, "Added zoom", 1000, 1100},
      {"the nearest of several", {zoom("a", 9000, 9500), zoom("b", 3000, 3500)}, 1000, "Added zoom", 1000, 3000},
      {"near the recording's end", {}, kDuration - 99, "Not enough room for a zoom here"},
      {"the end cuts it short", {}, kDuration - 500, "Added zoom", kDuration - 500, kDuration},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_of(editor()).zooms = c.zooms;
    editor().undo_history.clear();
    add_zoom_at(editor(), c.t);
    EXPECT_EQ(notice(), c.notice);
    const std::vector<project::Zoom>& zooms = scene_of(editor()).zooms;
    if (c.notice != "Added zoom") {
      EXPECT_EQ(zooms.size(), c.zooms.size());
      EXPECT_TRUE(editor().undo_history.empty());
      continue;
    }
    ASSERT_EQ(zooms.size(), c.zooms.size() + 1);
    EXPECT_EQ(editor().undo_history.size(), 1u);
    EXPECT_EQ(zooms.back().sourceStartMs, c.start);
    EXPECT_EQ(zooms.back().sourceEndMs, c.end);
    EXPECT_EQ(zooms.back().type, "follow-click-groups");
    EXPECT_EQ(zooms.back().zoom, 2);
    EXPECT_FALSE(editor().selected_zoom);
  }
}

TEST_F(ZoomMaskCommands, AddZoomWithoutAKnownDurationTakesThreeSeconds) {
  editor().session.sources.duration_ms = std::numeric_limits<double>::quiet_NaN();
  add_zoom_at(editor(), 30000);
  ASSERT_EQ(scene_of(editor()).zooms.size(), 1u);
  EXPECT_EQ(scene_of(editor()).zooms[0].sourceEndMs, 33000);
}

TEST_F(ZoomMaskCommands, RangesListOneKindInStoredOrder) {
  scene_of(editor()).zooms = {zoom("z2", 5000, 6000), zoom("z1", 1000, 2000)};
  scene_of(editor()).masks = {mask("m1", 300, 400)};
  const std::vector<ZoomMaskRange> zooms = zoom_mask_ranges(scene_of(editor()), false);
  ASSERT_EQ(zooms.size(), 2u);
  EXPECT_EQ(zooms[0].id, "z2");
  EXPECT_EQ(zooms[1].source_start_ms, 1000);
  const std::vector<ZoomMaskRange> masks = zoom_mask_ranges(scene_of(editor()), true);
  ASSERT_EQ(masks.size(), 1u);
  EXPECT_EQ(masks[0].source_end_ms, 400);
}

TEST_F(ZoomMaskCommands, DragBoundsComeFromNeighboursOfTheSameKind) {
  struct Case {
    const char* name;
    std::vector<project::Zoom> zooms;
    std::vector<project::Mask> masks;
    bool is_mask;
    double min, max;
  };
  const double d = kDuration;
  const std::vector<Case> cases = {
      {"alone", {zoom("x", 5000, 6000)}, {}, false, 0, d},
      {"between two", {zoom("a", 1000, 2000), zoom("x", 5000, 6000), zoom("b", 8000, 9000)}, {}, false, 2000, 8000},
      {"the nearest on each side",
       {zoom("a", 1000, 2000), zoom("c", 3000, 4000), zoom("x", 5000, 6000), zoom("d", 12000, 13000),
        zoom("b", 8000, 9000)},
       {}, false, 4000, 8000},
      {"ending within 1 ms after the start", {zoom("a", 1000, 5001), zoom("x", 5000, 6000)}, {}, false, 5001, d},
      {"starting within 1 ms before the end", {zoom("x", 5000, 6000), zoom("b", 5999, 7000)}, {}, false, 0, 5999},
      {"overlapping ones ignored", {zoom("a", 1000, 5500), zoom("x", 5000, 6000), zoom("b", 5800, 9000)}, {}, false,
       0, d},
      {"past the recording's end", {zoom("x", 19000, 25000)}, {}, false, 0, 25000},
      {"masks never bound zooms", {zoom("x", 5000, 6000)}, {mask("m", 1000, 2000), mask("n", 8000, 9000)}, false, 0,
       d},
      {"zooms never bound masks", {zoom("a", 1000, 2000)}, {mask("x", 5000, 6000), mask("n", 8000, 9000)}, true, 0,
       8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_of(editor()).zooms = c.zooms;
    scene_of(editor()).masks = c.masks;
    const std::optional<RangeDrag> drag =
        begin_zoom_mask_drag(editor(), c.is_mask, "x", {RangeDragMode::Trim, true, 7}, 42.5f, {}, d);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->min_source_ms, c.min);
    EXPECT_EQ(drag->max_source_ms, c.max);
    EXPECT_EQ(drag->item_id, "x");
    EXPECT_EQ(drag->is_mask, c.is_mask);
    EXPECT_EQ(drag->mode, RangeDragMode::Trim);
    EXPECT_TRUE(drag->grab_start_edge);
    EXPECT_EQ(drag->slice_index, 7u);
    EXPECT_EQ(drag->press_x, 42.5f);
    EXPECT_EQ(drag->clip_out_start_ms, 0);
    EXPECT_EQ(drag->clip_out_end_ms, 0);
  }
  scene_of(editor()).masks.clear();
  EXPECT_FALSE(begin_zoom_mask_drag(editor(), true, "x", {}, 0, {}, d)) << "x is a zoom, not a mask";
  EXPECT_FALSE(begin_zoom_mask_drag(editor(), false, "nobody", {}, 0, {}, d));
}

TEST_F(ZoomMaskCommands, DragSnapTimesHoldTheOtherItemsKeptEdges) {
  // Kept: source 0-4000 at output 0-4000, then 10000-14000 at half speed
  // (output 4000-12000); 4000-10000 is cut.
  scene_of(editor()).slices = {session::testing::video_slice("a", 0, 4000),
                               session::testing::video_slice("b", 10000, 14000, 2)};
  scene_of(editor()).zooms = {zoom("p", 1000, 2000), zoom("x", 3000, 3500), zoom("q", 5000, 11000),
                              zoom("r", 12000, 14000)};
  editor_after_edit(editor());
  const std::optional<RangeDrag> drag =
      begin_zoom_mask_drag(editor(), false, "x", {RangeDragMode::Move, false, 0}, 0, {0, 4000, 12000}, kDuration);
  ASSERT_TRUE(drag);
  // p's edges; q's start lies in the cut, its end at 4000 + 1000 x 2; r's
  // start at 4000 + 2000 x 2 and its end (the kept range's end) in no piece.
  EXPECT_EQ(drag->snap_times, (std::vector<double>{0, 4000, 12000, 1000, 2000, 6000, 8000}));
  EXPECT_EQ(drag->orig_start_ms, 3000);
  EXPECT_EQ(drag->orig_end_ms, 3500);
  EXPECT_TRUE(project::projects_identical(drag->snapshot, editor().session.package.project));
}

TEST_F(ZoomMaskCommands, AddBlurMaskFindsRoomAtThePlayhead) {
  struct Case {
    const char* name;
    std::vector<project::Mask> masks;
    double playhead;
    std::string notice;
    double end = 0;  // of the new mask, when added
  };
  const std::vector<Case> cases = {
      {"1,000 ms before the next mask", {mask("a", 6000, 7000)}, 5000, kAddedMaskNotice.data(), 6000},
      {"400 ms before the next mask", {mask("a", 5400, 7000)}, 5000, "Not enough room for a mask here"},
      {"400 ms before the end", {}, kDuration - 400, "Not enough room for a mask here"},
      {"exactly at a mask's start", {mask("a", 5000, 7000)}, 5000, "There is already a mask here"},
      {"exactly at a mask's end", {mask("a", 4000, 5000)}, 5000, kAddedMaskNotice.data(), 8000},
      {"a fraction of a millisecond", {}, 5000.25, kAddedMaskNotice.data(), 8000.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_of(editor()).masks = c.masks;
    editor().undo_history.clear();
    editor().selected_mask.reset();
    editor().playhead_ms = c.playhead;
    add_blur_mask(editor());
    EXPECT_EQ(notice(), c.notice);
    const std::vector<project::Mask>& masks = scene_of(editor()).masks;
    if (c.notice != kAddedMaskNotice) {
      EXPECT_EQ(masks.size(), c.masks.size());
      EXPECT_TRUE(editor().undo_history.empty());
      EXPECT_FALSE(editor().selected_mask);
      continue;
    }
    ASSERT_EQ(masks.size(), c.masks.size() + 1);
    EXPECT_EQ(editor().undo_history.size(), 1u);
    EXPECT_EQ(masks.back().sourceStartMs, c.playhead);
    EXPECT_EQ(masks.back().sourceEndMs, c.end);
    EXPECT_EQ(masks.back().type, "sensitive-data");
    EXPECT_EQ(editor().selected_mask, masks.back().id);
  }
}

TEST_F(ZoomMaskCommands, AddBlurMaskStopsPlayingAndTakesTheSelection) {
  editor().playhead_ms = 2000;
  editor().playing = true;
  audio::player_play(*editor().audio.player, 2000, kDuration);
  select_zoom(editor(), "z");
  editor().selected_audio_clip = "clip";
  add_blur_mask(editor());
  EXPECT_FALSE(editor().playing);
  {
    std::lock_guard lock(editor().audio.player->mutex);
    EXPECT_FALSE(editor().audio.player->state.playing);
  }
  ASSERT_EQ(scene_of(editor()).masks.size(), 1u);
  EXPECT_EQ(editor().selected_mask, scene_of(editor()).masks[0].id);
  EXPECT_FALSE(editor().selected_zoom);
  EXPECT_FALSE(editor().selected_audio_clip);
}

TEST_F(ZoomMaskCommands, AddBlurMaskCentresItsBoxOnTheShownPicture) {
  struct Case {
    const char* name;
    project::Rect crop;
    project::Rect box;
  };
  // The recording is 160 x 90.
  const std::vector<Case> cases = {
      {"whole", {0, 0, 1, 1}, {56, 36, 48, 18}},
      {"cropped to a quarter", {0.5, 0.5, 0.5, 0.5}, {28, 18, 24, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor().session.package.project.config.crop.rect01 = c.crop;
    scene_of(editor()).masks.clear();
    editor_after_edit(editor());
    editor().playhead_ms = 1000;
    add_blur_mask(editor());
    ASSERT_EQ(scene_of(editor()).masks.size(), 1u);
    ASSERT_EQ(scene_of(editor()).masks[0].bounds.size(), 1u);
    const project::Rect& box = scene_of(editor()).masks[0].bounds[0];
    EXPECT_EQ(box.x, c.box.x);
    EXPECT_EQ(box.y, c.box.y);
    EXPECT_EQ(box.width, c.box.width);
    EXPECT_EQ(box.height, c.box.height);
  }
}

TEST_F(ZoomMaskCommands, AddBlurMaskWithoutSegmentsDoesNothing) {
  scene_of(editor()).slices.clear();
  editor_after_edit(editor());
  editor().undo_history.clear();
  editor().notice.reset();
  add_blur_mask(editor());
  EXPECT_TRUE(scene_of(editor()).masks.empty());
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_FALSE(editor().notice);
}

}  // namespace
}  // namespace kr::app
