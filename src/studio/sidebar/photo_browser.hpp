#pragma once
// The section of the General tab for an Unsplash background: the credit of
// the current photo with "Copy credit", the search row, the status line, the
// grid of results and "Load more".

#include "platform/shell_open.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One frame of the browser over `editor.photo_browser`: the first draw
// starts a search for page 1; every frame takes what the jobs sent
// (`app::poll_photo_browser`, thumbnails into the per-user cache), draws,
// and starts what the user asked for (a search, a photo's download, the next
// page). While a job runs it asks for a frame every 150 ms. Links open
// through `opener`.
void photo_browser(app::EditorState& editor, platform::ShellOpener& opener = platform::system_shell_opener());

}  // namespace kr::studio
