#pragma once
// The editor's keyboard shortcuts, run once a frame by the editor frame on
// the key presses of that frame, before the agent's events and the jobs are
// looked at and before anything is drawn. Each shortcut changes the playhead
// or the timeline zoom at once, or calls an editor command after the whole
// table was tested. GUI thread only.
//
// Matching: Ctrl is the command key and must be held exactly when a
// shortcut names it; a shortcut that names Shift or Alt needs it, one that
// does not also takes presses with them held. A press that matches is used
// up, so no later row sees it; where two rows differ only by Shift the
// Shift row comes first (Shift+Left before Left, Ctrl+Shift+Z before
// Ctrl+Z). Only the moves of the playhead and the zoom take the keyboard's
// auto-repeat; every other row acts once per press.

#include <vector>

#include "platform/dialogs.hpp"
#include "app/host/app_host.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

// One frame of the playhead's keyboard moves: Shift+Left and Shift+Right by
// this, Left and Right by one frame at 60 frames a second.
inline constexpr double kShortcutSecondMs = 1000;
inline constexpr double kShortcutFrameMs = 1000.0 / 60.0;

// Whether the shortcuts listen in this frame: not while a text field holds
// the keyboard (`text_focused`), nor while the export dialog is shown (asked
// for, exporting, or with its result).
bool editor_shortcuts_listen(const EditorState& editor, bool text_focused);

// Runs the shortcut table on `presses` (this frame's, in order) and removes
// the presses it used. The caller checks `editor_shortcuts_listen` first.
//  - While a voice-over take records, only Space and Escape count: either
//    ends the take and keeps it (`add_voice_over_take`).
//  - Otherwise Escape first closes the voice-over recorder window when it is
//    open; with the crop dialog open, Return sets the crop and Escape
//    cancels it.
//  - Then the table: Ctrl+L (agent tab and its prompt), Alt+Down, Alt+Up
//    (the selected audio clip, voice-over "vo:" or music clip "mu:" a layer
//    down or up), Space (play or pause), R (a take), T, I, M (title, image or
//    video, blur mask; one insert a frame, M before I before T),
//    Shift+Left/Right (a second), Left/Right (a frame), Ctrl+Left or Home,
//    Ctrl+Right or End, S or C or Ctrl+B (split), Delete or Backspace,
//    Ctrl+Shift+Z (redo), Ctrl+Z (undo), Ctrl+S (save with feedback),
//    Ctrl+Shift+E or Ctrl+E (export dialog), [ and ] (previous and next cut),
//    Ctrl+\ (sidebar shown or hidden), Ctrl+= and Ctrl+- (timeline zoom),
//    Ctrl+1 ... Ctrl+0 (a sidebar section; Ctrl+6 none; the highest of
//    0, 9, 8, 7, 5, 4, 3, 2, 1 wins).
//  - The playhead moves stay within [0, timeline end]; the commands run in
//    the order above after the table, undo before redo; last, while not
//    playing, the player's position follows the playhead.
// `dialogs` serves the image or video insert's file picker.
void run_editor_shortcuts(EditorState& editor, std::vector<KeyPress>& presses,
                          platform::Dialogs& dialogs = platform::system_dialogs());

// While a text field holds the keyboard, its Ctrl+Shift+Z redoes the project
// when `redo_passes` and its Ctrl+Z undoes it when `undo_passes` (the field
// is empty with nothing of its own to redo or undo), once per press, the
// auto-repeat included; the presses used are removed. Nothing while the
// export dialog is shown.
void run_field_undo_shortcuts(EditorState& editor, std::vector<KeyPress>& presses, bool undo_passes,
                              bool redo_passes);

// The section Ctrl with `digit` opens (`Key::Digit0` ... `Key::Digit9`);
// none for 6 and any other key.
std::optional<SidebarSection> shortcut_digit_section(Key digit);

}  // namespace kr::app
