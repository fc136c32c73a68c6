#include "studio/timeline/menus/track_menus.hpp"

#include <optional>

#include <imgui.h>

#include "core/number_text.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/timeline/audio_clip_menu_actions.hpp"
#include "app/timeline/clip_menu_actions.hpp"
#include "studio/timeline/menus/timeline_menu_rows.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {

void track_lanes_menu(app::EditorState& editor, const std::vector<project::AudioTrackKind>& audio_sources,
                      bool detached) {
  draw_lane_menu_rows(
      editor, app::track_lanes_menu_rows(audio_sources, detached), "",
      [&](app::LaneMenuAction action) { app::run_track_lanes_menu_action(editor, audio_sources, action); },
      [](app::TimelineMenuRowKind) {});
}

void audio_clip_menu(app::EditorState& editor, std::string_view clip_id, const double& menu_time_ms) {
  const std::optional<project::AudioClip> clip = app::find_audio_clip(editor, clip_id);
  if (!clip) return;
  draw_lane_menu_rows(
      editor, app::audio_clip_menu_rows(editor, clip_id), clip_id,
      [&](app::LaneMenuAction action) { app::run_audio_clip_menu_action(editor, clip_id, menu_time_ms, action); },
      [&](app::TimelineMenuRowKind kind) {
        if (kind == app::TimelineMenuRowKind::Speed) {
          audio_clip_speed_menu(clip->speed, editor, clip_id);
        } else {
          audio_clip_volume_menu(clip_id, clip->volume, editor);
        }
      });
}

void audio_clip_speed_menu(double current_speed, app::EditorState& editor, std::string_view clip_id) {
  for (const double speed : app::kClipSpeeds) {
    if (ui::check_menu_item_string(app::clip_speed_ticked(current_speed, speed), core::format_times(speed)).clicked) {
      app::set_clip_speed(editor, clip_id, speed);
      ImGui::CloseCurrentPopup();
    }
  }
}

void audio_clip_volume_menu(std::string_view clip_id, double current_volume, app::EditorState& editor) {
  for (const double volume : app::kAudioClipVolumes) {
    if (ui::check_menu_item_string(app::menu_value_ticked(current_volume, volume), core::format_whole_percent(volume))
            .clicked) {
      app::set_audio_clip_volume(editor, clip_id, volume);
      ImGui::CloseCurrentPopup();
    }
  }
}

}  // namespace kr::studio
