#include "studio/sidebar/audio_panel.hpp"

#include <string_view>

#include <imgui.h>

#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/sidebar/audio_panel_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {
namespace {

project::AudioConfig& audio_of(app::EditorState& editor) { return editor.session.package.project.config.audio; }

// A switch showing `shown`; a flip calls `set(new value)`.
template <class Set>
void switch_row(std::string_view label, bool shown, Set&& set) {
  bool& value = toggle_value(label, shown);
  if (ui::toggle_row(label, "", value)) set(value);
}

void audio_track_section(app::EditorState& editor) {
  ui::field_label("Audio track");
  const app::AudioTrackState state = app::audio_track_state(editor);
  ui::hint_text(app::audio_track_hint(state));
  if (state != app::AudioTrackState::EditedSeparately) return;
  const ui::Response relink = ui::secondary_button("Re-link audio to video");
  ui::detail::attach_hover_text(relink, "Discard separate audio edits; audio follows the video clips again");
  if (relink.clicked) app::relink_audio_to_video(editor);
}

void microphone_section(app::EditorState& editor) {
  ui::field_label("Microphone");
  if (editor.session.sources.microphone_files.empty()) ui::hint_text("No microphone recorded");
  switch_row("Mute microphone", audio_of(editor).muteMicrophone,
             [&](bool muted) { app::set_microphone_muted(editor, muted); });
  live_slider(editor, "Microphone volume", audio_of(editor).volume, 0.0, 2.0, 1.0, "",
              [&](double value) { audio_of(editor).volume = value; });
  ui::field_label("Microphone audio mode");
  ImGui::PushID("microphone-mode");
  const std::optional<std::size_t> picked = ui::segmented_choice(
      app::microphone_mode_choice(audio_of(editor).microphoneAudioPreset), app::kMicrophoneModeLabels, {}, "");
  ImGui::PopID();
  if (picked) app::set_microphone_mode(editor, *picked);
  ui::hint_text(
      "Noise reduction removes steady background hiss and hum. Podcast also evens out and boosts your voice. "
      "Applied in preview and export.");
  ui::hint_text("Too quiet? Select a clip or voice-over on the timeline and use Boost: it raises that clip only.");
}

void system_audio_section(app::EditorState& editor) {
  ui::field_label("System audio");
  if (editor.session.sources.system_audio_files.empty()) ui::hint_text("No system audio recorded");
  switch_row("Mute system audio", audio_of(editor).muteSystemAudio,
             [&](bool muted) { app::set_system_audio_muted(editor, muted); });
}

}  // namespace

void audio_panel(app::EditorState& editor, platform::Dialogs& dialogs, platform::ShellOpener& opener) {
  // A project without a scene has nothing to show here.
  if (editor.session.package.project.scenes.empty()) return;
  ImGui::PushID("audio-panel");
  audio_track_section(editor);
  microphone_section(editor);
  system_audio_section(editor);
  background_audio_section(editor, dialogs, opener);
  ImGui::PopID();
}

}  // namespace kr::studio
