#pragma once
// The editor screen's frame (`FrameHooks::draw_editor`): once a frame it
// runs the editor's steps that draw nothing (the quiet save, the playback
// clock, the keyboard shortcuts on the frame's key presses, the agent's
// events and the background jobs, app/frame/editor_frame.hpp), asks the
// host for the repaints they need, and lays out the editor window:
//  - the header, a top panel 56 high (inner margin 16, 16, 0, 0);
//  - the sidebar, a right panel 430 wide by default, at least 360,
//    resizable (margin 0, 12, 8, 12), opening and closing over 150 ms;
//  - the timeline area, a bottom panel 280 high by default, at least 200,
//    resizable (margin 12, 12, 4, 10);
//  - the canvas in the rest (margin 16, 8, 4, 8);
// all filled with the palette's window background, and over them the export
// dialog (while shown, playback pauses and no shortcut acts) and the preset
// dialog. GUI thread only.

#include "app/shell/app.hpp"
#include "app/frame/editor_frame.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::studio {

// The panels' ids, sizes and margins.
inline constexpr float kHeaderHeight = 56;
inline constexpr float kSidebarWidth = 430;
inline constexpr float kSidebarMinWidth = 360;
inline constexpr float kTimelineHeight = 280;
inline constexpr float kTimelineMinHeight = 200;
inline constexpr float kSidebarSlideSeconds = 0.15f;

// What the editor's frame steps read of the toolkit in this frame, before
// anything is drawn: the time, a held pointer button, a text field holding
// the keyboard, and whether that field hands Ctrl+Z or Ctrl+Shift+Z to the
// project (it is empty with nothing of its own to undo or redo).
app::EditorFrameInput editor_frame_input();

// One frame of the editor; true when the header asks to leave the project.
// A text being typed in the layer item inspector ends as its own undo step
// once the sidebar is closed or shows another section.
bool editor_panel(app::App& app, app::Frame& frame, app::EditorState& editor);

}  // namespace kr::studio
