#pragma once
// The editor screen's four regions, each drawn inside the panel the editor
// frame gives it: the header across the top, the sidebar on the right, the
// main view (transport and timeline) at the bottom and the canvas in the
// middle. Each draws into the current toolkit window, whose content region
// is `region` (points, screen coordinates). GUI thread only.

#include "app/shell/app.hpp"
#include "app/host/app_host.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The header: the project buttons and the project's name. Sets `leave` when
// the user asks to go back to the projects.
void editor_header(app::App& app, app::EditorState& editor, bool& leave, const app::PointRect& region);

// The sidebar: the section the editor shows (`EditorState::sidebar_section`).
void editor_sidebar(app::EditorState& editor, const app::PointRect& region);

// The main view: the transport row and the timeline panel under it.
void editor_main_view(app::EditorState& editor, const app::PointRect& region);

// The canvas: the picture at the playhead with its tool bars.
void editor_canvas_region(app::App& app, app::EditorState& editor, const app::PointRect& region);

}  // namespace kr::studio
