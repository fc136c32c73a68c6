#include "app/picker/picker_layout.hpp"

#include <algorithm>
#include <cmath>

namespace kr::app {

float picker_desired_height(float previous, const PickerHeightInput& input) {
  float height = input.notice ? kPickerNoticeHeight : kPickerBarHeight;
  if (input.panel) height = std::max(height, kPickerPanelHeight);
  if (input.menu) height = std::max(height, kPickerMenuHeight);
  return input.button_held ? std::max(previous, height) : height;
}

float recent_panel_height(std::size_t cards, float bar_width) {
  const float row = (kPanelCardWidth + kBarItemSpacing) * static_cast<float>(cards) - kBarItemSpacing;
  return row > bar_width - 2 * kPanelMargin ? kScrollingPanelHeight : kPanelHeight;
}

PageDots strip_page_dots(std::size_t cards, float content_width, float visible_width, float offset, float spacing) {
  const float scroll_max = std::max(content_width - visible_width, 0.0f);
  if (scroll_max <= 1 || cards == 0) return {};
  PageDots dots;
  const float pitch = kPanelCardWidth + spacing;
  dots.per_page = std::max<std::size_t>(static_cast<std::size_t>(std::floor((visible_width + spacing) / pitch)), 1);
  dots.pages = (cards + dots.per_page - 1) / dots.per_page;
  if (offset >= scroll_max - 1) {
    dots.current = dots.pages - 1;
  } else {
    const float page = std::round(offset / (pitch * static_cast<float>(dots.per_page)));
    dots.current = std::min(static_cast<std::size_t>(std::max(page, 0.0f)), dots.pages - 1);
  }
  return dots;
}

}  // namespace kr::app
