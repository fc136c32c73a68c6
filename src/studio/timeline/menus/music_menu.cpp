#include "studio/timeline/menus/music_menu.hpp"

#include <optional>

#include <imgui.h>

#include "core/number_text.hpp"
#include "studio/timeline/menus/timeline_menu_rows.hpp"
#include "ui/widgets_check.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::studio {

void music_item_menu(app::EditorState& editor, std::string_view clip_id, const double& menu_time_ms) {
  const project::AudioConfig audio = editor.session.package.project.config.audio;
  const std::optional<project::MusicClip> clip = app::find_music_clip(editor, clip_id);
  draw_lane_menu_rows(
      editor, app::music_menu_rows(editor, clip_id), app::music_lane_key(clip_id),
      [&](app::LaneMenuAction action) { app::run_music_menu_action(editor, clip_id, menu_time_ms, action); },
      [&](app::TimelineMenuRowKind kind) {
        if (kind == app::TimelineMenuRowKind::Volume) {
          music_volume_menu(audio.backgroundAudioVolume, editor);
        } else if (clip) {
          const bool in = kind == app::TimelineMenuRowKind::FadeIn;
          music_fade_menu(in ? clip->fadeInMs : clip->fadeOutMs, editor, clip_id,
                          in ? app::FadeEdge::In : app::FadeEdge::Out);
        }
      });
}

void music_fade_menu(double current_fade_ms, app::EditorState& editor, std::string_view clip_id,
                     app::FadeEdge edge) {
  for (const app::FadeChoice& choice : app::kMusicFades) {
    if (ui::check_menu_item(app::fade_ticked(current_fade_ms, choice.ms), choice.label).clicked) {
      app::set_music_fade(editor, clip_id, edge, choice.ms);
      ImGui::CloseCurrentPopup();
    }
  }
}

void music_volume_menu(double current_volume, app::EditorState& editor) {
  for (const double volume : app::kMusicVolumes) {
    if (ui::check_menu_item_string(app::menu_value_ticked(current_volume, volume), core::format_whole_percent(volume))
            .clicked) {
      app::set_music_volume(editor, volume);
      ImGui::CloseCurrentPopup();
    }
  }
}

}  // namespace kr::studio
