#include "app/picker/picker_layout.hpp"

#include <gtest/gtest.h>

namespace kr::app {
namespace {

TEST(PickerLayout, DesiredHeightTakesTheTallestAndNeverShrinksUnderAHeldButton) {
  EXPECT_EQ(picker_desired_height(600, {}), 82);
  EXPECT_EQ(picker_desired_height(82, {.notice = true}), 118);
  EXPECT_EQ(picker_desired_height(82, {.notice = true, .panel = true}), 323);
  EXPECT_EQ(picker_desired_height(82, {.panel = true, .menu = true}), 600);
  // Pressed on the settings button and dragged away: it stays at 600 until
  // the button is let go.
  EXPECT_EQ(picker_desired_height(600, {.button_held = true}), 600);
  EXPECT_EQ(picker_desired_height(82, {.notice = true, .button_held = true}), 118);
  EXPECT_EQ(picker_desired_height(600, {}), 82);
}

TEST(PickerLayout, PanelHeightAndPageDots) {
  EXPECT_EQ(recent_panel_height(0, 950), 220);
  EXPECT_EQ(recent_panel_height(3, 950), 220) << "548 fits into 922";
  EXPECT_EQ(recent_panel_height(6, 950), 239) << "1106 does not";
  EXPECT_EQ(recent_panel_height(5, 950), 220) << "920 just fits";

  // Three cards fit: no dots.
  EXPECT_EQ(strip_page_dots(3, 548, 922, 0, 10).pages, 0u);
  // Six cards, 922 visible: five a page, two pages.
  const float content = 6 * 176 + 5 * 10;  // 1106
  const PageDots first = strip_page_dots(6, content, 922, 0, 10);
  EXPECT_EQ(first.per_page, 5u);
  EXPECT_EQ(first.pages, 2u);
  EXPECT_EQ(first.current, 0u);
  // Scrolled to the end (184): 184 / 930 rounds to 0, yet the last dot is
  // current.
  EXPECT_EQ(strip_page_dots(6, content, 922, 184, 10).current, 1u);
  EXPECT_EQ(strip_page_dots(6, content, 922, 100, 10).current, 0u);
  // A strip narrower than one card still has one card a page.
  const PageDots narrow = strip_page_dots(3, 548, 100, 0, 10);
  EXPECT_EQ(narrow.per_page, 1u);
  EXPECT_EQ(narrow.pages, 3u);
}

}  // namespace
}  // namespace kr::app
