#include "app/editor/mask_area_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/editor/editor_edit.hpp"
#include "app/testing/layer_test_support.hpp"

namespace kr::app {
namespace {

// An editor on a generated eight-second recording with a mask "m" over
// 1,000 to 3,000 ms of source time holding two overlapping boxes, selected,
// the playhead at 2,000 ms.
class MaskEditor : public testing::LayerEditor {
 public:
  MaskEditor() {
    project::Mask mask;
    mask.id = "m";
    mask.sourceStartMs = 1000;
    mask.sourceEndMs = 3000;
    mask.type = "sensitive-data";
    mask.bounds = {{100, 100, 400, 200}, {300, 200, 400, 200}};
    scene().masks.push_back(mask);
    settle();
    select_mask(editor(), "m");
    editor().playhead_ms = 2000;
  }
  const project::Mask& mask() { return scene().masks.front(); }
};

// A 1920 x 1080 recording drawn at half size from (0, 0).
const MaskFrame kFrame{{0, 0, 960, 540}, 1920, 1080};

TEST(MaskAreas, EditableOnlyWhileSelectedAndThePlayheadInItsRange) {
  MaskEditor m;
  EXPECT_NE(editable_mask(m.editor()), nullptr);
  m.editor().playhead_ms = 3000;  // the end is not in the range
  EXPECT_EQ(editable_mask(m.editor()), nullptr);
  m.editor().playhead_ms = 1000;
  EXPECT_NE(editable_mask(m.editor()), nullptr);
  select_layer_item(m.editor(), "t");
  EXPECT_EQ(editable_mask(m.editor()), nullptr);
  EXPECT_FALSE(press_mask_box(m.editor(), kFrame, {100, 75}));
}

TEST(MaskAreas, TheLaterBoxTakesAnOverlapAndMissesGrabNothing) {
  MaskEditor m;
  // On screen: box 0 at (50,50)-(250,150), box 1 at (150,100)-(350,200).
  const auto both = mask_box_hit(kFrame, m.mask().bounds, {200, 125});
  ASSERT_TRUE(both);
  EXPECT_EQ(both->first, 1u);
  EXPECT_EQ(both->second, (EditHandles{0, 0}));
  const auto first = mask_box_hit(kFrame, m.mask().bounds, {60, 60});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first, 0u);
  EXPECT_EQ(first->second, (EditHandles{-1, -1}));
  EXPECT_FALSE(mask_box_hit(kFrame, m.mask().bounds, {500, 400}));
  EXPECT_FALSE(press_mask_box(m.editor(), kFrame, {500, 400}));
  EXPECT_FALSE(m.editor().mask_drag);
}

TEST(MaskAreas, ALeftEdgeDragStoresWholePixelsStopsAtTheLeastWidthAndIsOneStep) {
  MaskEditor m;
  const std::string opened = m.written();
  ASSERT_TRUE(press_mask_box(m.editor(), kFrame, {50, 100}));  // box 0's left edge
  EXPECT_TRUE(drag_mask_box(m.editor(), kFrame, {50.3f, 100}));  // 0.6 px: rounds to 101
  EXPECT_EQ(m.mask().bounds[0], (project::Rect{101, 100, 399, 200}));
  EXPECT_TRUE(m.editor().undo_history.empty());
  EXPECT_TRUE(m.editor().dirty);
  drag_mask_box(m.editor(), kFrame, {2000, 100});  // far past the right edge
  const project::Rect& box = m.mask().bounds[0];
  EXPECT_EQ(box.x + box.width, 500);
  EXPECT_EQ(box.width, 96);  // 5 % of 1920
  EXPECT_EQ(box.x, 404);
  end_mask_drag(m.editor());
  EXPECT_FALSE(m.editor().mask_drag);
  ASSERT_EQ(m.editor().undo_history.size(), 1u);
  editor_undo(m.editor());
  EXPECT_EQ(m.written(), opened);
}

TEST(MaskAreas, ADragBackToItsStartRecordsNoStep) {
  MaskEditor m;
  ASSERT_TRUE(press_mask_box(m.editor(), kFrame, {200, 125}));
  drag_mask_box(m.editor(), kFrame, {260, 170});
  EXPECT_EQ(m.mask().bounds[1], (project::Rect{420, 290, 400, 200}));
  drag_mask_box(m.editor(), kFrame, {200, 125});
  end_mask_drag(m.editor());
  EXPECT_TRUE(m.editor().undo_history.empty());
}

TEST(MaskAreas, UndoMidDragEndsTheDragAsItsOwnStep) {
  MaskEditor m;
  const std::string opened = m.written();
  ASSERT_TRUE(press_mask_box(m.editor(), kFrame, {200, 125}));
  drag_mask_box(m.editor(), kFrame, {210, 125});
  editor_undo(m.editor());  // ends the drag (one step), then takes it back
  EXPECT_FALSE(m.editor().mask_drag);
  EXPECT_EQ(m.written(), opened);
  EXPECT_EQ(m.editor().redo_history.size(), 1u);
}

TEST(MaskAreas, ABoxRemovedMidDragIsNotWrittenAndTheStepStays) {
  MaskEditor m;
  ASSERT_TRUE(press_mask_box(m.editor(), kFrame, {200, 125}));
  drag_mask_box(m.editor(), kFrame, {210, 125});
  m.scene().masks.front().bounds.pop_back();
  EXPECT_FALSE(drag_mask_box(m.editor(), kFrame, {230, 125}));
  end_mask_drag(m.editor());
  EXPECT_EQ(m.editor().undo_history.size(), 1u);
}

TEST(MaskAreas, FramesSitOnTheDrawnScreenAtTheCroppedPictureSize) {
  MaskEditor m;
  m.editor().session.frame_state.screen_shown = false;
  const CanvasMapping mapping{{10, 20, 640, 360}, 1920, 1080};
  EXPECT_FALSE(mask_frame(m.editor(), mapping));
  m.editor().session.frame_state.screen_shown = true;
  m.editor().session.frame_state.screen_rect = {192, 108, 1536, 864};
  auto frame = mask_frame(m.editor(), mapping);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->recording, (PointRect{74, 56, 512, 288}));
  EXPECT_EQ(frame->width, 160);  // the generated recording
  EXPECT_EQ(frame->height, 90);
  // Cropped to its left half, the picture (and so the boxes' pixels) is 80
  // wide.
  m.editor().session.package.project.config.crop.rect01 = {0, 0, 0.5, 1};
  editor_after_edit(m.editor());
  m.editor().session.frame_state.screen_shown = true;
  frame = mask_frame(m.editor(), mapping);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 80);
  const PointRect box = mask_box_on_canvas(*frame, {40, 45, 20, 9});
  EXPECT_NEAR(box.x, 74 + 256, 1e-3);
  EXPECT_NEAR(box.y, 56 + 144, 1e-3);
  EXPECT_NEAR(box.width, 128, 1e-3);
  EXPECT_NEAR(box.height, 28.8, 1e-3);
}

}  // namespace
}  // namespace kr::app
