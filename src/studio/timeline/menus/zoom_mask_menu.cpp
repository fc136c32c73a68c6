#include "studio/timeline/menus/zoom_mask_menu.hpp"

#include <optional>

#include <imgui.h>

#include "core/number_text.hpp"
#include "app/timeline/row_menu_actions.hpp"
#include "app/timeline/zoom_mask_menu_actions.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/timeline/menus/timeline_menu_rows.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {

void zoom_mask_item_menu(bool is_mask, app::EditorState& editor, std::string_view item_id) {
  const std::optional<std::size_t> index = app::zoom_mask_index(editor, is_mask, item_id);
  if (!index) return;
  const double level = is_mask ? 0 : editor.session.package.project.scenes.front().zooms[*index].zoom;
  draw_lane_menu_rows(
      editor, app::zoom_mask_menu_rows(editor, is_mask, item_id), "",
      [&](app::LaneMenuAction action) { app::run_zoom_mask_menu_action(editor, is_mask, item_id, action); },
      [&](app::TimelineMenuRowKind) { zoom_level_menu(level, editor, *index); });
}

void zoom_level_menu(double current_level, app::EditorState& editor, std::size_t zoom_index) {
  for (const double level : app::kZoomLevels) {
    if (ui::check_menu_item_string(app::menu_value_ticked(current_level, level), core::format_times(level)).clicked) {
      app::set_zoom_level(editor, zoom_index, level);
      ImGui::CloseCurrentPopup();
    }
  }
}

void mask_row_menu(app::EditorState& editor, const double& menu_time_ms) {
  if (ui::menu_row("Add mask here").clicked) {
    app::add_mask_here(editor, menu_time_ms);
    ImGui::CloseCurrentPopup();
  }
}

void zoom_row_menu(app::EditorState& editor, const double& menu_time_ms) {
  draw_lane_menu_rows(
      editor, app::zoom_row_menu_rows(editor), "",
      [&](app::LaneMenuAction action) { app::run_zoom_row_menu_action(editor, menu_time_ms, action); },
      [](app::TimelineMenuRowKind) {});
}

}  // namespace kr::studio
