#include "ui/panels.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::ui {
namespace {

// The editor-like layout: a fixed header, a resizable sidebar and bottom
// area, the centre; records each frame's strips and content rectangles.
struct Layout {
  float sidebar_shown = 1;
  PanelRect header, sidebar, bottom, centre, sidebar_content, centre_content;

  void draw() {
    PanelRect space{0, 0, 1280, 800};
    SidePanel top{"##top", PanelEdge::Top, 56, 56, 56, false, {16, 16, 0, 0}, IM_COL32(10, 10, 10, 255)};
    header = side_panel(top, space, 1, [](const PanelRect&) {});
    SidePanel right{"##right", PanelEdge::Right, 430, 360};
    right.resizable = true;
    right.margin = {0, 12, 8, 12};
    sidebar = side_panel(right, space, sidebar_shown, [&](const PanelRect& r) { sidebar_content = r; });
    SidePanel low{"##bottom", PanelEdge::Bottom, 280, 200};
    low.resizable = true;
    bottom = side_panel(low, space, 1, [](const PanelRect&) {});
    centre = space;
    central_panel("##centre", space, {16, 8, 4, 8}, 0, [&](const PanelRect& r) { centre_content = r; });
  }
};

TEST(Panels, SidePanelsTakeTheirStripsInOrderAndTheCentreTheRest) {
  testing::WidgetDriver driver;
  Layout layout;
  driver.frame([&] { layout.draw(); });
  EXPECT_EQ(layout.header, (PanelRect{0, 0, 1280, 56}));
  EXPECT_EQ(layout.sidebar, (PanelRect{850, 56, 430, 744}));
  EXPECT_EQ(layout.sidebar_content, (PanelRect{850, 64, 418, 724}));
  EXPECT_EQ(layout.bottom, (PanelRect{0, 520, 850, 280}));
  EXPECT_EQ(layout.centre, (PanelRect{0, 56, 850, 464}));
  EXPECT_EQ(layout.centre_content, (PanelRect{16, 60, 826, 452}));

  // Half open: half the width; closed: nothing, and the centre widens.
  layout.sidebar_shown = 0.5f;
  driver.frame([&] { layout.draw(); });
  EXPECT_EQ(layout.sidebar.width, 215);
  layout.sidebar_shown = 0;
  driver.frame([&] { layout.draw(); });
  EXPECT_EQ(layout.sidebar, PanelRect{});
  EXPECT_EQ(layout.centre.width, 1280);
}

TEST(Panels, DraggingAnEdgeResizesWithinTheBounds) {
  testing::WidgetDriver driver;
  Layout layout;
  const auto draw = [&] { layout.draw(); };
  driver.frame(draw);
  // The sidebar's edge at x 850 moves left by 100: 530 wide.
  driver.press_at({851, 300}, draw);
  driver.move_to({751, 300}, draw);
  driver.release_at({751, 300}, draw);
  driver.frame(draw);
  EXPECT_EQ(layout.sidebar.width, 530);
  // Dragged far right: no narrower than 360.
  driver.press_at({750, 300}, draw);
  driver.move_to({1200, 300}, draw);
  driver.release_at({1200, 300}, draw);
  driver.frame(draw);
  EXPECT_EQ(layout.sidebar.width, 360);
  // The bottom area's edge up by 50: 330 high; down a lot: 200.
  const float top = layout.bottom.y;
  driver.press_at({300, top + 1}, draw);
  driver.move_to({300, top - 49}, draw);
  driver.release_at({300, top - 49}, draw);
  driver.frame(draw);
  EXPECT_EQ(layout.bottom.height, 330);
  driver.press_at({300, layout.bottom.y}, draw);
  driver.move_to({300, 790}, draw);
  driver.release_at({300, 790}, draw);
  driver.frame(draw);
  EXPECT_EQ(layout.bottom.height, 200);
  // A press elsewhere resizes nothing.
  driver.press_at({400, 300}, draw);
  driver.move_to({300, 300}, draw);
  driver.release_at({300, 300}, draw);
  driver.frame(draw);
  EXPECT_EQ(layout.sidebar.width, 360);
  EXPECT_EQ(side_panel_size(SidePanel{"##right", PanelEdge::Right, 430, 360}, 2000), 360);
}

TEST(Panels, AResizableEdgeShowsAGripThatLightsUnderThePointer) {
  testing::WidgetDriver driver;
  Layout layout;
  const auto draw = [&] { layout.draw(); };
  driver.hover({400, 300}, draw);
  const ImU32 faint = to_imgui_u32(current_palette()[kFaintText]);
  const ImU32 lit = to_imgui_u32(current_palette()[kAccent]);
  // The bottom area's grip: a bar across the middle of its top edge; the
  // sidebar's: one down the middle of its left edge. The fixed header has none.
  const float top = layout.bottom.y;
  const float mid_x = layout.bottom.x + layout.bottom.width / 2;
  const float mid_y = layout.sidebar.y + layout.sidebar.height / 2;
  const ImVec2 bottom_min{mid_x - kGripLength / 2, top}, bottom_max{mid_x + kGripLength / 2, top + 5};
  const ImVec2 side_min{layout.sidebar.x, mid_y - kGripLength / 2}, side_max{layout.sidebar.x + 5, mid_y + kGripLength / 2};
  EXPECT_GT(driver.count_in(bottom_min, bottom_max, faint), 0);
  EXPECT_GT(driver.count_in(side_min, side_max, faint), 0);
  EXPECT_EQ(driver.count_in({0, 50}, {1280, 60}, faint), 0);
  // The pointer on the bottom edge lights its grip alone.
  driver.hover({200, top + 1}, draw);
  driver.frame(draw);
  EXPECT_GT(driver.count_in(bottom_min, bottom_max, lit), 0);
  EXPECT_EQ(driver.count_in(bottom_min, bottom_max, faint), 0);
  EXPECT_GT(driver.count_in(side_min, side_max, faint), 0);
}

}  // namespace
}  // namespace kr::ui
