#pragma once
// The music panel of the Audio tab: the bodies of the Jamendo, Favorites,
// Recent and Link tabs (the audio panel draws the Library tab itself), and
// the panel's background work, polled every frame whatever tab shows.

#include <optional>
#include <string>
#include <string_view>

#include "platform/shell_open.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One frame of the panel for `editor.music_panel.tab`, below the tab row:
//  1. the jobs polled (app::poll_music_jobs); a finished track job's file
//     name is this frame's choice;
//  2. Library: nothing drawn; Link: the address row, the progress, the
//     failure in the error colour and the hint;
//  3. Jamendo, Favorites, Recent: the first showing initialises the panel
//     (library read, covers, the first search); the tab's head (the search
//     row, its hint and two filters, whose change searches page 1 again, and
//     the status line; or the empty list's hint), 4 points, the track list
//     (a heart toggles a favourite, a pick goes to app::pick_music_track) and
//     on Jamendo "Load more".
// While a search or a track job runs the panel asks for a frame within
// 150 ms. `current` is the music in use (it marks its row). Returns at most
// one chosen name: a file name in the package's `assets` or a built-in
// track's asset name, for the audio panel to put into the project. Changes
// nothing in the project itself.
std::optional<std::string> music_panel(app::EditorState& editor, std::optional<std::string_view> current,
                                       platform::ShellOpener& opener = platform::system_shell_opener());

}  // namespace kr::studio
