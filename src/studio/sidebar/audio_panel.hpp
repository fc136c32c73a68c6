#pragma once
// The sidebar's Audio tab: the recorded audio (whether it follows the video
// clips, the microphone, the system audio) and the background music (the
// current track with its credit and favourite state, the five music tabs,
// mute and volume of all the music or of the selected music part).

#include <optional>
#include <string>

#include "library/music/music_credit.hpp"
#include "platform/dialogs.hpp"
#include "platform/shell_open.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One frame of the tab. Every switch, choice and button is one undoable
// edit; each slider gesture one undo step (app/editor/edit_rules.hpp).
// "Add background audio…" opens `dialogs`' file dialog (it blocks the frame
// while it is open); links open through `opener`. Keeps no state of its own.
void audio_panel(app::EditorState& editor, platform::Dialogs& dialogs = platform::system_dialogs(),
                 platform::ShellOpener& opener = platform::system_shell_opener());

// The background music section, the last of the tab (drawn by `audio_panel`).
void background_audio_section(app::EditorState& editor, platform::Dialogs& dialogs, platform::ShellOpener& opener);

// The credit of the current track on a wrapping row, items 4 points apart:
// the quoted title " by " the artist; the licence label linked to the
// licence; "on Jamendo" linked to the track's page (the Jamendo home page
// without one). Web addresses only are opened.
void music_credit_row(const library::Credit& credit, platform::ShellOpener& opener);

}  // namespace kr::studio
