#pragma once
// The sidebar's Camera Layout tab: the default layout, the camera's
// visibility and corners, and the camera overlay's place, size and shape.

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Every row is drawn whether or not the recording has a camera (without one
// under the line "No camera recorded") and whatever the layout. Choices and
// switches are one undo step each; sliders are live gestures. An aspect
// ratio is written to the overlay and to the camera alike.
void camera_layout_tab(app::EditorState& editor);

}  // namespace kr::studio
