#pragma once
// The sidebar's Device frame tab: the phone or tablet drawn around the
// recording, and a few read-only facts of the project.

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The frame kind ("None" keeps the mock-up switched on and removes the
// key), its finish while a frame is shown (as read at the start of the
// frame), then the package folder, the format and recording line and, for a
// project converted from an older format, a line saying so. Each pick is one
// undo step.
void device_frame_tab(app::EditorState& editor);

}  // namespace kr::studio
