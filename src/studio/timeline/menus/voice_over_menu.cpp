#include "studio/timeline/menus/voice_over_menu.hpp"

#include <optional>

#include <imgui.h>

#include "core/number_text.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "studio/timeline/menus/timeline_menu_rows.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {

void voice_over_item_menu(app::EditorState& editor, std::string_view take_id, const double& menu_time_ms) {
  const std::optional<project::VoiceOver> take = app::find_voice_over(editor, take_id);
  if (!take) return;
  draw_lane_menu_rows(
      editor, app::voice_over_menu_rows(editor, take_id), app::voice_over_lane_key(take_id),
      [&](app::LaneMenuAction action) { app::run_voice_over_menu_action(editor, take_id, menu_time_ms, action); },
      [&](app::TimelineMenuRowKind) { voice_over_volume_menu(take->volume, editor, take_id); });
}

void voice_over_volume_menu(double current_volume, app::EditorState& editor, std::string_view take_id) {
  for (const double volume : app::kVoiceOverVolumes) {
    if (ui::check_menu_item_string(app::menu_value_ticked(current_volume, volume), core::format_whole_percent(volume))
            .clicked) {
      app::set_voice_over_volume(editor, take_id, volume);
      ImGui::CloseCurrentPopup();
    }
  }
}

}  // namespace kr::studio
