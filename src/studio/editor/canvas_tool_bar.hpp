#pragma once
// The canvas's tool bar: a strip of tool buttons at the left edge of the
// preview, as many as its height allows in the order of `app::INSERT_GROUPS`
// (the Text tool opens the two title entries), the rest in "More tools". A
// button or menu row chooses an insert entry, which runs after the strip
// (`app::run_insert_command`). GUI thread only.

#include <optional>

#include "platform/dialogs.hpp"
#include "app/host/app_host.hpp"
#include "app/timeline/insert_commands.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws the strip in the canvas area `area` (below the crop and view row) and
// runs the entry chosen in it. The image entry asks `dialogs` for its file.
void canvas_tool_bar(app::EditorState& editor, const app::PointRect& area,
                     platform::Dialogs& dialogs = platform::system_dialogs());

// The "More tools" menu's body inside an open pop-up: a row per entry of the
// groups from `group_position` on, each showing its hover text; the entry
// clicked (the later one in a frame).
std::optional<app::InsertEntry> insert_menu_entries(const app::EditorState& editor, std::size_t group_position);

// The "Text (T)" menu's body: "Title over the video", then "Title card".
std::optional<app::InsertEntry> text_insert_menu_entries(const app::EditorState& editor);

}  // namespace kr::studio
