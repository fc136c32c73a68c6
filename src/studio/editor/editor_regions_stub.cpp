// Plain versions of the editor's regions: the project buttons and name, the
// sidebar's current section, a play button over the timeline and the canvas.
// The editor's own header, tab strip and transport replace them.

#include "studio/editor/editor_regions.hpp"

#include <imgui.h>

#include "app/editor/editor_playback.hpp"
#include "studio/editor/editor_canvas.hpp"
#include "studio/sidebar/sidebar_host.hpp"
#include "studio/timeline/panel.hpp"
#include "studio/trash_dialogs.hpp"

namespace kr::studio {

void editor_header(app::App&, app::EditorState& editor, bool& leave, const app::PointRect&) {
  editor_project_buttons(editor, leave, [&] {
    ImGui::TextUnformatted(editor.session.package.path.filename().string().c_str());
  });
}

void editor_sidebar(app::EditorState& editor, const app::PointRect&) { sidebar_host(editor, editor.sidebar_section); }

void editor_main_view(app::EditorState& editor, const app::PointRect&) {
  if (ImGui::Button(editor.playing ? "Pause" : "Play")) app::toggle_playback(editor);
  if (ImGui::BeginChild("##timeline", ImVec2(0, 0), false, ImGuiWindowFlags_NoScrollWithMouse)) {
    editor_timeline_panel(editor);
  }
  ImGui::EndChild();
}

void editor_canvas_region(app::App&, app::EditorState& editor, const app::PointRect& region) {
  editor_canvas(editor, region);
}

}  // namespace kr::studio
