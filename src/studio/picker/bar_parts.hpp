#pragma once
// What the start picker's bar, its capture buttons and its recent-projects
// panel share: the row the bar's controls are laid out in, and the pop-up
// menus its buttons open above themselves.

#include <functional>

#include <imgui.h>

#include "ui/widgets.hpp"

namespace kr::studio {

// The bar's controls, left to right, each centred on the bar's middle line
// and `kBarItemSpacing` after the one before.
class BarRow {
 public:
  BarRow(float left, float centre_y) : x_(left), centre_y_(centre_y) {}
  // Puts the cursor where an item `height` high goes next.
  void place(float height) const;
  // Moves past the item just drawn.
  void advance();

 private:
  float x_;
  float centre_y_;
};

// How a bar menu sits on its button: its bottom-left corner on the button's
// top-left one, or its bottom-right on the top-right one.
enum class MenuSide { Left, Right };

// The pop-up `id` in the bar menus' frame (floating-panel fill and outline,
// corner radius 10, margin 6) above `button`: `body` is drawn while it is
// open. A click on `button` opens it, or closes it when it was open at the
// press (the toolkit would close it on the press and open it again on the
// release). Gives whether the pop-up is open after the frame.
bool bar_menu(const char* id, const ui::Response& button, MenuSide side, const std::function<void()>& body);

// The same, in the toolkit's own menu frame and placement.
bool plain_bar_menu(const char* id, const ui::Response& button, const std::function<void()>& body);

// Whether any pop-up menu is open.
bool any_menu_open();

}  // namespace kr::studio
