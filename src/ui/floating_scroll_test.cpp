#include "ui/floating_scroll.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/testing/widget_driver.hpp"

namespace kr::ui {
namespace {

using testing::WidgetDriver;

// The horizontal extent and the top of what the last frame drew in `colour`.
struct Drawn {
  float left = std::numeric_limits<float>::max();
  float right = std::numeric_limits<float>::lowest();
  float top = std::numeric_limits<float>::max();
  int vertices = 0;
};
Drawn drawn_in(const WidgetDriver& driver, ImU32 colour) {
  Drawn d;
  for (const ImDrawVert& v : driver.vertices()) {
    if (v.col != colour) continue;
    d.left = std::min(d.left, v.pos.x);
    d.right = std::max(d.right, v.pos.x);
    d.top = std::min(d.top, v.pos.y);
    ++d.vertices;
  }
  return d;
}

TEST(FloatingScroll, TheBarFloatsOverTheContentAndWidensUnderThePointer) {
  WidgetDriver driver;
  ImRect area;
  float content_width = 0;
  float scroll = 0;
  int rows = 40;
  const auto body = [&] {
    begin_floating_scroll("##list", {200, 120});
    area = ImGui::GetCurrentWindow()->Rect();
    content_width = ImGui::GetContentRegionAvail().x;
    scroll = ImGui::GetScrollY();
    for (int i = 0; i < rows; ++i) ImGui::Text("row %d", i);
    end_floating_scroll();
  };
  driver.frame(body);
  driver.frame(body);
  const ImU32 rest = ImGui::GetColorU32(ImGuiCol_ScrollbarGrab);
  const ImU32 hovered = ImGui::GetColorU32(ImGuiCol_ScrollbarGrabHovered);
  const ImU32 dragged = ImGui::GetColorU32(ImGuiCol_ScrollbarGrabActive);
  EXPECT_FLOAT_EQ(content_width, 200) << "no room is kept for the bar";

  // At rest: 4 points wide, 2 from the right edge and the top. (The
  // anti-aliased fill has its solid colour half a point inside each edge.)
  constexpr float kFringe = 0.5f;
  Drawn bar = drawn_in(driver, rest);
  ASSERT_GT(bar.vertices, 0);
  EXPECT_NEAR(bar.right, area.Max.x - kFloatingBarOuterMargin - kFringe, 0.01);
  EXPECT_NEAR(bar.right - bar.left, kFloatingBarRestWidth - 2 * kFringe, 0.01);
  EXPECT_NEAR(bar.top, area.Min.y + kFloatingBarOuterMargin + kFringe, 0.01);
  EXPECT_EQ(drawn_in(driver, hovered).vertices, 0);

  // Under the pointer: 6 points wide, in the hovered colour.
  const ImVec2 on_handle{area.Max.x - 4, area.Min.y + 10};
  driver.hover(on_handle, body);
  driver.hover(on_handle, body);
  bar = drawn_in(driver, hovered);
  ASSERT_GT(bar.vertices, 0);
  EXPECT_NEAR(bar.right - bar.left, kFloatingBarWidth - 2 * kFringe, 0.01);

  // Dragging the handle scrolls the content; the handle follows.
  driver.press_at(on_handle, body);
  driver.move_to({on_handle.x, on_handle.y + 30}, body);
  driver.move_to({on_handle.x, on_handle.y + 30}, body);
  EXPECT_GT(scroll, 0);
  EXPECT_GT(drawn_in(driver, dragged).top, area.Min.y + kFloatingBarOuterMargin + 20);
  driver.release_at({on_handle.x, on_handle.y + 30}, body);

  // Content that fits draws no bar.
  rows = 2;
  driver.hover({0, 0}, body);
  driver.frame(body);
  EXPECT_EQ(drawn_in(driver, rest).vertices, 0);
}

}  // namespace
}  // namespace kr::ui
