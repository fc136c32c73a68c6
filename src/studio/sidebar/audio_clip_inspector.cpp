#include "studio/sidebar/audio_clip_inspector.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "audio/audio_decoders.hpp"
#include "core/number_text.hpp"
#include "platform/key_names.hpp"
#include "ui/widgets_form.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/sidebar/inspector_rules.hpp"
#include "app/voice_over/audio_clip_actions.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/boost_choice.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/voice_over/audio_clip_rows.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

namespace {

void speed_row(app::EditorState& editor, const project::AudioClip& clip) {
  ui::field_label("Speed");
  std::vector<std::string> labels;
  for (const double preset : app::kClipSpeedPresets) labels.push_back(core::format_times(preset));
  const std::vector<std::string_view> views(labels.begin(), labels.end());
  // The chips take their ids from their places, so each row has a scope.
  ImGui::PushID("speed");
  const std::optional<std::size_t> picked = ui::chip_choice(app::speed_preset_choice(clip.speed), views);
  ImGui::PopID();
  if (picked) app::set_clip_speed(editor, clip.id, app::kClipSpeedPresets[*picked]);
  ui::hint_text("Audio speed is independent of the video clip below it; pitch is preserved.");
}

}  // namespace

void audio_clip_inspector(app::EditorState& editor) {
  const std::optional<project::AudioClip> copy = app::selected_audio_clip_entry(editor);
  if (!copy) return;
  const std::string& id = copy->id;
  ImGui::PushID("audio-clip-inspector");
  ui::field_label("Audio clip");
  ui::hint_text(app::audio_clip_line(*copy));

  live_slider(editor, "Volume", copy->volume, 0, 2, 1, "", [&](double volume) {
    app::change_audio_clip(editor, id, [&](project::AudioClip& clip) { clip.volume = volume; });
  });

  speed_row(editor, *copy);

  const double boost = app::audio_clip_boost_db(*copy, editor.session.package.project.config.audio);
  if (const std::optional<double> chosen = boost_choice(boost)) {
    app::undoable_edit(editor, [&] {
      app::change_audio_clip(editor, id, [&](project::AudioClip& clip) { clip.krBoostDb = *chosen; });
    });
    audio::audio_decode_clips(editor.audio, editor.session);
  }

  bool muted = copy->muted;
  if (ui::toggle_row("Mute", "", muted)) {
    app::undoable_edit(editor, [&] {
      app::change_audio_clip(editor, id, [&](project::AudioClip& clip) { clip.muted = muted; });
    });
  }
  audio_clip_action_row(editor, id);
  ui::field_label(app::audio_clip_layer_label(copy->layer));
  audio_clip_layer_buttons(editor, id, copy->layer);
  ui::hint_text(std::string("Clips on one layer never overlap; clips on different layers can, and play together. "
                            "Drag a clip down onto the empty lane to start a new layer (")
                    .append(platform::shortcut_name(platform::Shortcut::LayerUpDown))
                    .append(")."));
  ImGui::PopID();
}

}  // namespace kr::studio
