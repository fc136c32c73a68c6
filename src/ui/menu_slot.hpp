#pragma once
// A panel's one context menu. The rows and lanes of a panel do not open
// menus of their own: a secondary click on one of them names the body the
// menu runs (in the panel's state) and asks the slot to open; the panel then
// runs the slot once per frame, which opens the pop-up when asked and runs
// the named body every frame while it is open, whether or not the item that
// was clicked is drawn in this frame. For the GUI thread, inside a window.

#include <functional>

#include <imgui.h>

namespace kr::ui {

// Where a menu of `size` asked for at `pointer` goes within the room
// `room_min`..`room_max`: its top-left corner at the pointer, so that it
// opens below and right of it; left of the pointer where the room ends on
// the right; as low as it fits where the room ends below (beside the
// pointer, never above it while it fits below); inside the room's top-left
// corner at worst.
ImVec2 menu_position(ImVec2 pointer, ImVec2 size, ImVec2 room_min, ImVec2 room_max);

// Runs the pop-up `popup_id` (an id within the current window): when
// `open_requested` is set it opens it at the pointer and clears the flag;
// while it is open, `body` runs inside it, the menu placed by
// `menu_position` in the window's work area. Returns whether the body ran this frame (false once
// the pop-up has closed: the caller then forgets the named body).
bool menu_slot(const char* popup_id, bool& open_requested, const std::function<void()>& body);

}  // namespace kr::ui
