#pragma once
// The body of a microphone menu: the menu's look, its width, and the list of
// capture devices to choose from.

#include "ui/picker_widgets.hpp"
#include "studio/sidebar/capture_device_menu.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The outlines the menu that opens the body lends it: its own outline is
// drawn by the opener (the toolkit draws a pop-up's border when it begins);
// the body outlines its widgets in `widget`.
struct DeviceMenuOutlines {
  ImU32 popup = 0;
  ImU32 widget = 0;
};

// Inside an open pop-up: the picker menus' style (`ui::apply_menu_style`)
// with 1-point widget outlines, the pop-up at least max(`width`, 260) points
// wide, then the capture devices (`capture_device_menu`).
void device_menu_body(const DeviceMenuOutlines& outlines, float width, app::EditorState& editor);

}  // namespace kr::studio
