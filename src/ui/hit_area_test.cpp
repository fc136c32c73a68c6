#include "ui/hit_area.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/menu_slot.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::ui {
namespace {

using testing::WidgetDriver;

// A lane, a box on it and a handle on the box, made in that order.
struct Stack {
  HitResponse lane, box, handle;
  void draw(HitOrder order = HitOrder::LastMade) {
    lane = hit_area(ImGui::GetID("lane"), {100, 100}, {700, 160}, order);
    box = hit_area(ImGui::GetID("box"), {200, 100}, {400, 160}, order);
    handle = hit_area(ImGui::GetID("handle"), {200, 100}, {210, 160}, order);
  }
};

TEST(HitArea, TheAreaMadeLastTakesTheClick) {
  struct Case {
    const char* what;
    ImVec2 at;
    HitOrder order;
    bool lane, box, handle;
  };
  for (const Case& c : {
           Case{"the handle over the box and the lane", {205, 130}, HitOrder::LastMade, false, false, true},
           Case{"the box over the lane", {300, 130}, HitOrder::LastMade, false, true, false},
           Case{"the lane alone", {600, 130}, HitOrder::LastMade, true, false, false},
           Case{"first made wins when asked", {205, 130}, HitOrder::FirstMade, true, false, false},
       }) {
    WidgetDriver driver;
    Stack stack;
    const auto body = [&] { stack.draw(c.order); };
    // The window takes the pointer in the first frame, the top area in the
    // second.
    driver.hover(c.at, body);
    driver.hover(c.at, body);
    driver.click(c.at, body);
    EXPECT_EQ(stack.lane.clicked, c.lane) << c.what;
    EXPECT_EQ(stack.box.clicked, c.box) << c.what;
    EXPECT_EQ(stack.handle.clicked, c.handle) << c.what;
    EXPECT_EQ(stack.handle.hovered, c.handle) << c.what;
  }
}

TEST(HitArea, ADragIsNoClick) {
  WidgetDriver driver;
  Stack stack;
  const auto body = [&] { stack.draw(); };
  std::vector<std::string> events;
  const auto note = [&] {
    if (stack.box.drag_started) events.push_back("start");
    if (stack.box.dragging) events.push_back("drag");
    if (stack.box.drag_stopped) events.push_back("stop");
    if (stack.box.clicked) events.push_back("click");
  };
  driver.hover({300, 130}, body);
  driver.hover({300, 130}, body);
  driver.press_at({300, 130}, body);
  note();
  driver.move_to({320, 130}, body);  // 20 px: past the threshold
  note();
  driver.move_to({340, 130}, body);
  note();
  driver.release_at({340, 130}, body);
  note();
  EXPECT_EQ(events, (std::vector<std::string>{"start", "drag", "drag", "drag", "stop"}));
  EXPECT_FALSE(stack.lane.dragging) << "the box keeps the drag while the pointer leaves it";

  // A small wobble stays a click.
  events.clear();
  driver.press_at({300, 130}, body);
  driver.move_to({302, 130}, body);
  note();
  driver.release_at({302, 130}, body);
  note();
  EXPECT_EQ(events, std::vector<std::string>{"click"});
}

TEST(HitArea, SecondaryAndDoubleClicks) {
  WidgetDriver driver;
  Stack stack;
  int doubles = 0;
  int secondaries = 0;
  int clicks = 0;
  const auto body = [&] {
    stack.draw();
    doubles += stack.box.double_clicked ? 1 : 0;
    secondaries += stack.box.secondary_clicked ? 1 : 0;
    clicks += stack.box.clicked ? 1 : 0;
  };
  driver.hover({300, 130}, body);
  driver.hover({300, 130}, body);
  driver.secondary_click({300, 130}, body);
  EXPECT_EQ(secondaries, 1);
  EXPECT_EQ(clicks, 0);
  driver.double_click({300, 130}, body);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(secondaries, 1);
}

TEST(HitArea, AskForTheGrabCursorWhileHoveredAndDragged) {
  WidgetDriver driver;
  Stack stack;
  GrabCursor asked = GrabCursor::None;
  const auto body = [&] {
    stack.draw();
    request_grab_cursor_for(stack.box);
    asked = take_grab_cursor_request();
  };
  driver.hover({600, 130}, body);
  EXPECT_EQ(asked, GrabCursor::None);
  driver.hover({300, 130}, body);
  driver.hover({300, 130}, body);
  EXPECT_EQ(asked, GrabCursor::Grab);
  driver.press_at({300, 130}, body);
  driver.move_to({330, 130}, body);
  EXPECT_EQ(asked, GrabCursor::Grabbing);
  driver.release_at({330, 130}, body);
  driver.move_to({600, 130}, body);
  EXPECT_EQ(asked, GrabCursor::None);
}

TEST(MenuSlot, RunsTheNamedBodyEveryFrameWhileOpen) {
  WidgetDriver driver;
  std::string named;  // the panel's memory of which body the menu runs
  bool open_requested = false;
  bool draw_row = true;
  bool close = false;
  std::vector<std::string> ran;
  const auto body = [&] {
    if (draw_row) {
      const HitResponse row = hit_area(ImGui::GetID("row"), {100, 100}, {400, 140});
      if (row.secondary_clicked) {
        named = "clip:7";
        open_requested = true;
      }
    }
    const bool open = menu_slot("timeline-menu", open_requested, [&] {
      ran.push_back(named);
      if (close) ImGui::CloseCurrentPopup();
    });
    if (!open) named.clear();
  };
  driver.hover({200, 120}, body);
  driver.secondary_click({200, 120}, body);
  driver.frame(body);
  ASSERT_FALSE(ran.empty());
  draw_row = false;  // the row scrolled away: the menu stays and runs
  const std::size_t before = ran.size();
  driver.frame(body);
  EXPECT_EQ(ran.size(), before + 1);
  EXPECT_EQ(ran.back(), "clip:7");
  close = true;
  driver.frame(body);
  driver.frame(body);
  EXPECT_TRUE(named.empty());
  EXPECT_EQ(ran.size(), before + 2);
}

}  // namespace
}  // namespace kr::ui
