#include "studio/timeline/clip_menu.hpp"

#include <string>
#include <vector>

#include <imgui.h>

#include "core/number_text.hpp"
#include "platform/key_names.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/widgets_check.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/timeline/clip_menu_actions.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/layers/options.hpp"
#include "studio/timeline/menus/timeline_menu_rows.hpp"

namespace kr::studio {

void clip_context_menu(app::EditorState& editor, std::size_t slice_index, double menu_time_ms) {
  const std::vector<app::ClipMenuRow> rows = app::clip_menu_rows(editor, slice_index);
  if (rows.empty()) return;
  const double speed = app::clip_speed(editor.session.package.project.scenes.front().slices[slice_index]);
  draw_timeline_menu_rows<app::ClipMenuAction>(
      rows,
      [&](app::ClipMenuAction action) { return app::run_clip_menu_action(editor, slice_index, menu_time_ms, action); },
      {[&](app::TimelineMenuRowKind kind) {
         if (kind == app::TimelineMenuRowKind::Transition) transition_menu(editor, slice_index);
         if (kind == app::TimelineMenuRowKind::Speed) clip_speed_menu(speed, editor, slice_index);
       },
       {}});
}

void clip_speed_menu(double current_speed, app::EditorState& editor, std::size_t slice_index) {
  for (const double speed : app::kClipSpeeds) {
    if (ui::check_menu_item_string(app::clip_speed_ticked(current_speed, speed), core::format_times(speed)).clicked) {
      app::set_recording_clip_speed(editor, slice_index, speed);
      ImGui::CloseCurrentPopup();
    }
  }
}

void layer_move_menu_items(app::EditorState& editor, std::string_view key) {
  layer_move_menu_items(editor, key, app::lane_item_can_move_up(editor, key));
}

void layer_move_menu_items(app::EditorState& editor, std::string_view key, bool can_move_up) {
  const std::string item(key);
  if (ui::menu_row("Move to layer above", can_move_up, platform::shortcut_name(platform::Shortcut::LayerUp)).clicked) {
    app::move_item_to_adjacent_layer(editor, item, -1);
    ImGui::CloseCurrentPopup();
  }
  if (ui::menu_row("Move to layer below", true, platform::shortcut_name(platform::Shortcut::LayerDown)).clicked) {
    app::move_item_to_adjacent_layer(editor, item, 1);
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace kr::studio
