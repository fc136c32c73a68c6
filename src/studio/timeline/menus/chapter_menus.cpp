#include "studio/timeline/menus/chapter_menus.hpp"

#include <imgui.h>

#include "app/chapters/chapter_commands.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "app/editor/timeline_commands.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {

void chapter_lane_menu(app::EditorState& editor, const double& menu_time_ms) {
  if (ui::menu_row("Add chapter here").clicked) {
    app::add_chapter_here(editor, menu_time_ms);
    ImGui::CloseCurrentPopup();
  }
}

void chapter_marker_menu(app::EditorState& editor, std::string_view chapter_id) {
  if (ui::menu_row("Rename").clicked) {
    app::rename_chapter_in_sidebar(editor, chapter_id);
    ImGui::CloseCurrentPopup();
  }
  if (ui::menu_row("Remove chapter").clicked) {
    app::remove_chapter(editor, chapter_id);
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace kr::studio
