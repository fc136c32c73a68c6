#pragma once
// The sidebar's Keyboard Shortcuts and Animations tabs: the labels of
// pressed shortcuts shown in the video, and how the cursor and the screen
// move (springs from presets or three sliders, motion blur, early zoom
// animations, zooms while typing).

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The count of the session's shortcut labels (or, for a recording without
// keystrokes, a line saying so, with the controls below drawn disabled),
// "Show shortcuts", the label size and "Show single key shortcuts".
void shortcuts_tab(app::EditorState& editor);

// The cursor spring (a preset, or "None" for none; its sliders only while
// there is one), the screen spring (a preset and its sliders), motion blur,
// "Start zoom animation early" and "Zoom while typing" (shown on while the
// project holds no value; a flip stores the new value).
void animations_tab(app::EditorState& editor);

}  // namespace kr::studio
