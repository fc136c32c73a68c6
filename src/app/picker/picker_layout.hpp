#pragma once
// The start picker's sizes and measures that need no drawing: the window
// height it asks for, the recent-projects panel's height and page dots, and
// the microphone button's level. The picker (studio/picker) calls these each
// frame; they are plain functions of their arguments.

#include <cstddef>

namespace kr::app {

// The window heights the picker asks for (points): the bar alone, the bar
// with its notice, with the recent-projects panel, and with a pop-up menu.
inline constexpr float kPickerBarHeight = 82;
inline constexpr float kPickerNoticeHeight = 118;
inline constexpr float kPickerPanelHeight = 323;
inline constexpr float kPickerMenuHeight = 600;

// What the picker shows in a frame, as far as its window height goes.
struct PickerHeightInput {
  bool notice = false;
  // The panel is open, or closed within its grace.
  bool panel = false;
  // The pointer is over a button that opens a menu or the panel, or a
  // pop-up menu is open.
  bool menu = false;
  // A pointer button is held down.
  bool button_held = false;
};

// The height the picker wants after `previous`: the largest of what it
// shows; while a pointer button is held it never gets smaller than
// `previous`.
float picker_desired_height(float previous, const PickerHeightInput& input);

// The recent-projects panel's card width, its heights and the bar's item
// spacing that its height test uses (points).
inline constexpr float kPanelCardWidth = 176;
inline constexpr float kPanelHeight = 220;
inline constexpr float kScrollingPanelHeight = 239;
inline constexpr float kBarItemSpacing = 10;
inline constexpr float kPanelMargin = 14;
inline constexpr float kPageDotPitch = 14;

// The panel's height for `cards` recent projects on a bar `bar_width` wide:
// taller (room for the scroll bar and the page dots) when the cards do not
// fit across it.
float recent_panel_height(std::size_t cards, float bar_width);

// The strip's page dots: `pages` dots of `per_page` cards, `current` the
// one shown. No dots (pages 0) when the strip scrolls by at most a point.
struct PageDots {
  std::size_t per_page = 0;
  std::size_t pages = 0;
  std::size_t current = 0;
};

// The dots for `cards` cards in a strip whose content is `content_width`
// wide, `visible_width` of it shown from `offset`, with `spacing` between
// cards. Scrolled to the end the last dot is current.
PageDots strip_page_dots(std::size_t cards, float content_width, float visible_width, float offset, float spacing);

}  // namespace kr::app
