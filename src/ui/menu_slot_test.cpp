#include "ui/menu_slot.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace kr::ui {
namespace {

TEST(MenuPosition, BelowOrBesideThePointerUnlessThereIsNoRoom) {
  const ImVec2 room_min{0, 0};
  const ImVec2 room_max{1000, 700};
  struct Case {
    std::string_view name;
    ImVec2 pointer;
    ImVec2 size;
    ImVec2 expected;
  };
  const Case cases[] = {
      {"room below and right", {100, 100}, {200, 300}, {100, 100}},
      // A lane near the bottom: the menu keeps to the pointer's side and
      // goes as low as it fits, instead of opening above it.
      {"little room below", {100, 600}, {200, 300}, {100, 400}},
      {"no room at the right", {900, 100}, {200, 300}, {700, 100}},
      {"near the bottom right corner", {900, 650}, {200, 300}, {700, 400}},
      {"taller than the room", {100, 300}, {200, 900}, {100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImVec2 at = menu_position(c.pointer, c.size, room_min, room_max);
    EXPECT_FLOAT_EQ(at.x, c.expected.x);
    EXPECT_FLOAT_EQ(at.y, c.expected.y);
  }
}

}  // namespace
}  // namespace kr::ui
