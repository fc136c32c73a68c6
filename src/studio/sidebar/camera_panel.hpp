#pragma once
// The sidebar's Camera Style tab: mirroring, sharpening and grain, the
// face-following crop and its framing, the look and its intensity, the
// colour wheels, the grade's adjustments and Reset grade; and two rows of its
// own that other panels may draw.

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Reads every value from the project each frame and keeps no state. Every
// row is drawn whether or not the recording has a camera (without one under
// the line "No camera recorded"). Switches, look chips, the import and Reset
// grade are one undo step each; sliders and the wheels are live gestures of
// one step each. The framing key and the grade are kept absent rather than
// at their neutral values.
void camera_panel(app::EditorState& editor);

// "Reset grade", disabled unless `usable`; a click is one undoable edit
// removing the camera's grade (`app::reset_grade`).
void reset_grade_button(bool usable, app::EditorState& editor);

// "Follow my face" drawn disabled, with "The face detector failed to load."
// under it and a hover text saying it is not available; shows `follow` and
// returns what the switch returns (never a change).
bool face_follow_unavailable_row(bool& follow);

}  // namespace kr::studio
