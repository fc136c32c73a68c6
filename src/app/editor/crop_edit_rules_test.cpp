#include "app/editor/crop_edit_rules.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "app/editor/unit_rect.hpp"

namespace kr::app {
namespace {

// A 400 x 200 picture at (100, 50).
const PointRect kPicture{100, 50, 400, 200};

TEST(EditFrameHit, TheTenPointBandsAroundTheEdgesAndTheInside) {
  const PointRect frame{200, 100, 100, 50};  // x 200..300, y 100..150
  struct Case {
    CanvasPoint at;
    std::optional<EditHandles> hit;
  };
  const Case cases[] = {
      {{250, 125}, EditHandles{0, 0}},    // inside: moves
      {{190, 125}, EditHandles{-1, 0}},   // 10 left of the left edge
      {{189, 125}, std::nullopt},         // 11 left: outside
      {{310, 125}, EditHandles{1, 0}},    // right edge band
      {{250, 90}, EditHandles{0, -1}},    // top band
      {{250, 160}, EditHandles{0, 1}},    // bottom band
      {{205, 145}, EditHandles{-1, 1}},   // bottom-left corner
      {{295, 95}, EditHandles{1, -1}},    // top-right corner
      {{250, 161}, std::nullopt},         // below the bottom band
      {{320, 160}, std::nullopt},         // diagonal outside the corner band
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit_frame_hit(frame, c.at), c.hit) << c.at.x << "," << c.at.y;
  }
  // On a frame narrower than 20 points the left edge wins.
  EXPECT_EQ(edit_frame_hit({200, 100, 12, 50}, {209, 125}), (EditHandles{-1, 0}));
}

TEST(EditFrameHit, CursorsFollowTheGrabbedEdges) {
  EXPECT_EQ(edit_cursor({0, 0}), EditCursor::Grab);
  EXPECT_EQ(edit_cursor({-1, 0}), EditCursor::ResizeHorizontal);
  EXPECT_EQ(edit_cursor({1, 0}), EditCursor::ResizeHorizontal);
  EXPECT_EQ(edit_cursor({0, 1}), EditCursor::ResizeVertical);
  EXPECT_EQ(edit_cursor({-1, -1}), EditCursor::ResizeTopLeft);
  EXPECT_EQ(edit_cursor({1, 1}), EditCursor::ResizeTopLeft);
  EXPECT_EQ(edit_cursor({1, -1}), EditCursor::ResizeTopRight);
  EXPECT_EQ(edit_cursor({-1, 1}), EditCursor::ResizeTopRight);
}

TEST(CropDrag, EdgesStopShortOfTheOppositeEdgeAndAtTheBorder) {
  CropDialog dialog{{0.1, 0.1, 0.5, 0.5}};
  // The left edge at x = 100 + 0.1 * 400 = 140, grabbed at mid-height.
  press_crop(dialog, kPicture, {140, 150});
  ASSERT_TRUE(dialog.dragging);
  EXPECT_EQ(dialog.handle_x, -1);
  EXPECT_EQ(dialog.handle_y, 0);
  drag_crop(dialog, kPicture, {140 + 400, 150});  // far to the right
  EXPECT_NEAR(dialog.rect.width, kUnitRectMinSize, 1e-9);
  EXPECT_NEAR(dialog.rect.x + dialog.rect.width, 0.6, 1e-9);
  drag_crop(dialog, kPicture, {140 - 400, 150});  // far past the left border
  EXPECT_DOUBLE_EQ(dialog.rect.x, 0);
  EXPECT_NEAR(dialog.rect.width, 0.6, 1e-9);
}

TEST(CropDrag, AMoveKeepsTheSizeAgainstTheBorderAndACornerResizesBoth) {
  CropDialog dialog{{0.1, 0.1, 0.5, 0.5}};
  press_crop(dialog, kPicture, {250, 150});  // inside
  ASSERT_TRUE(dialog.dragging);
  drag_crop(dialog, kPicture, {250 + 1000, 150});
  EXPECT_DOUBLE_EQ(dialog.rect.width, 0.5);
  EXPECT_DOUBLE_EQ(dialog.rect.x, 0.5);
  EXPECT_DOUBLE_EQ(dialog.rect.y, 0.1);

  CropDialog corner{{0.1, 0.1, 0.5, 0.5}};
  // Bottom-right corner at (340, 170).
  press_crop(corner, kPicture, {340, 170});
  EXPECT_EQ(edit_cursor({corner.handle_x, corner.handle_y}), EditCursor::ResizeTopLeft);
  drag_crop(corner, kPicture, {380, 190});  // +0.1 of the width, +0.1 of the height
  EXPECT_NEAR(corner.rect.width, 0.6, 1e-6);
  EXPECT_NEAR(corner.rect.height, 0.6, 1e-6);
  EXPECT_DOUBLE_EQ(corner.rect.x, 0.1);
}

TEST(CropDrag, APressOutsideTheBandsStartsNothing) {
  CropDialog dialog{{0.25, 0.25, 0.5, 0.5}};  // x 200..300 on screen
  press_crop(dialog, kPicture, {105, 55});     // on the picture, far from the crop
  EXPECT_FALSE(dialog.dragging);
  drag_crop(dialog, kPicture, {300, 200});
  EXPECT_DOUBLE_EQ(dialog.rect.x, 0.25);
}

TEST(CropLabel, PercentTextAndPlace) {
  EXPECT_EQ(crop_size_label({0.1, 0, 0.8, 0.75}), "80 % \u00d7 75 %");
  EXPECT_EQ(crop_size_label({0, 0, 0.055, 1}), "6 % \u00d7 100 %");
  EXPECT_FLOAT_EQ(crop_label_top(100, 300), 108);
  // A crop reaching the picture's bottom: the label 18 above it.
  EXPECT_FLOAT_EQ(crop_label_top(295, 300), 282);
}

}  // namespace
}  // namespace kr::app
