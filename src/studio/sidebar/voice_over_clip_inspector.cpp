#include "studio/sidebar/voice_over_clip_inspector.hpp"

#include <string>
#include <utility>

#include <imgui.h>

#include "app/editor/editor_edit.hpp"
#include "app/editor/enhance_start.hpp"
#include "app/narration/narration_panel_rules.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/voice_over/take_commands.hpp"
#include "app/editor/editor_state.hpp"
#include "audio/audio_decoders.hpp"
#include "core/number_text.hpp"
#include "platform/key_names.hpp"
#include "library/narration/narration_commands.hpp"
#include "project/timeline/voice_settings.hpp"
#include "studio/my_voice/enhance_controls.hpp"
#include "studio/narration/narration_controls.hpp"
#include "studio/shell_paint.hpp"
#include "studio/sidebar/boost_choice.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/job_status_line.hpp"
#include "studio/sidebar/narration_status_row.hpp"
#include "studio/sidebar/narration_voice_picker.hpp"
#include "studio/voice_over/take_rows.hpp"
#include "studio/sidebar/tab_rows.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "ui/widgets_sidebar.hpp"

namespace kr::studio {

namespace {

// The enhance mode and voice chosen for one take, kept in the toolkit's
// memory under `enhance_mode_id`.
struct EnhanceChoice {
  bool revoice = false;
  std::string voice;
};

bool& mute_value(std::string_view take_id, bool shown) {
  const ImGuiID id = ui::memory_id("voice_over_mute", take_id);
  bool* value = ui::find_memory<bool>(id);
  if (value == nullptr) value = &ui::store_memory(id, shown);
  *value = shown;
  return *value;
}

template <class Change>
void change_take(app::EditorState& editor, std::string_view id, Change&& change) {
  if (project::VoiceOver* take = app::find_take(editor, id)) change(*take);
}

void level_rows(app::EditorState& editor, const engine::VoiceOverPlacement& placement, const project::VoiceOver& take) {
  live_slider(editor, "Volume", take.volume, 0, 2, 1, "", [&](double volume) {
    change_take(editor, take.id, [&](project::VoiceOver& v) { v.volume = volume; });
  });
  // The switch takes its identity from its value's address, so the value
  // lives in per-take memory rather than on the stack.
  bool& muted = mute_value(take.id, placement.disabled);
  if (ui::toggle_row("Mute", "", muted)) {
    app::undoable_edit(editor, [&] { change_take(editor, take.id, [&](project::VoiceOver& v) { v.isDisabled = muted; }); });
  }
  if (const std::optional<double> chosen = boost_choice(placement.boost_db)) {
    app::undoable_edit(editor, [&] { change_take(editor, take.id, [&](project::VoiceOver& v) { v.krBoostDb = *chosen; }); });
    audio::audio_decode_clips(editor.audio, editor.session);
  }
}

void read_take_again(app::EditorState& editor, const project::VoiceOver& take, library::PendingRead pending,
                     const library::NarrationServices& services) {
  const project::AudioConfig& audio = editor.session.package.project.config.audio;
  library::NarrationRequest request = library::read_again_request(
      std::move(pending), take.id, take.sourceStartMs, project::narration_language_code(audio), audio.krNarrationSpeed);
  library::spawn_narration_read(editor.narration, editor.package_path(), {std::move(request)}, services);
}

void ai_voice_section(app::EditorState& editor, const project::VoiceOver& take, std::string_view voice,
                      const library::NarrationServices& services) {
  const bool busy = library::narration_job_running(editor.narration);
  section_space(8);
  ui::field_label("AI voice");
  std::optional<std::pair<std::string, std::string>> revoice;
  const std::string stored = app::take_script(take);
  revoice_voice_list(!busy, take.id, voice, project::narration_language_code(editor.session.package.project.config.audio),
                     revoice, stored);
  ui::field_label("Script");
  app::sync_take_script(editor, take);
  std::string& edited = editor.take_script.text;
  ui::script_box(edited, "What the voice says");
  std::optional<library::PendingRead> pending;
  read_again_button(library::read_again_enabled(editor.narration, edited, stored), voice, edited, pending);
  if (revoice && !busy) pending = library::PendingRead{revoice->first, revoice->second};
  if (pending) read_take_again(editor, take, std::move(*pending), services);
  if (app::take_status_row_shown(editor.narration, take.id)) narration_job_status_row(editor);
}

EnhanceChoice enhance_choice_of(const project::VoiceOver& take) {
  const ImGuiID id = enhance_mode_id(take.id);
  if (const EnhanceChoice* stored = ui::find_memory<EnhanceChoice>(id)) return *stored;
  const std::optional<std::string_view> enhanced = project::voice_over_enhanced_file(take);
  if (enhanced && speech::find_cloud_voice(*enhanced)) return {true, std::string(*enhanced)};
  const speech::CloudVoiceList voices = speech::cloud_voice_list();
  return {false, voices && !voices->empty() ? voices->front()->id : std::string()};
}

void enhance_section(app::EditorState& editor, const project::VoiceOver& take) {
  const ui::WidgetColours c = ui::widget_colours();
  section_space(8);
  ui::field_label("Enhance with ElevenLabs");
  ui::hint_text(
      "Keeps your timing, delivery and accent. Clean up takes out background noise, echo and hum; Re-voice says it "
      "in a studio voice. The recording is kept.");
  if (project::voice_over_enhanced_file(take)) {
    enhanced_take_row(app::enhanced_take_label(take), c.muted_text, project::voice_over_original_file(take), editor,
                      take.id);
  }
  const bool enhancing = editor.enhance.has_value();
  EnhanceChoice choice = enhance_choice_of(take);
  ImGui::PushID("enhance");
  enhance_voice_picker(!enhancing, choice.revoice, c.muted_text, choice.voice);
  ImGui::PopID();
  ui::store_memory(enhance_mode_id(take.id), choice);
  const std::optional<std::string> voice = choice.revoice ? std::optional<std::string>(choice.voice) : std::nullopt;
  const bool already = app::enhance_already(take, voice);
  section_space(4);
  enhance_button({voice, already, app::enhance_button_text(voice), take.id, !enhancing && !already}, editor);
  if (enhancing && editor.enhancing_voice_over == take.id) {
    section_space(4);
    job_status_line(app::enhance_status_text(editor.enhance_voice, editor.enhance_progress), true);
    if (ui::secondary_button("Cancel").clicked) editor.enhance->cancel.cancel();
  }
  if (editor.enhance_error && editor.enhance_error->first == take.id) {
    section_space(6);
    ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kError));
    ImGui::TextWrapped("%s", editor.enhance_error->second.c_str());
    ImGui::PopStyleColor();
  }
}

}  // namespace

void voice_over_clip_inspector(app::EditorState& editor, const library::NarrationServices& services) {
  const std::optional<engine::VoiceOverPlacement> placement = app::selected_take_placement(editor);
  if (!placement) return;
  const project::VoiceOver* found = app::find_take(editor, placement->id);
  if (found == nullptr) return;
  // A copy: the rows below may change the project.
  const project::VoiceOver take = *found;
  ImGui::PushID("voice-over-inspector");
  ui::field_label("Voice-over");
  ui::hint_text(core::format_minutes_seconds(placement->output_start_ms, 1) + " \xE2\x80\x93 " +
             core::format_minutes_seconds(placement->output_end_ms, 1) + " on the timeline");
  level_rows(editor, *placement, take);
  voice_over_action_row(*placement, editor, take.id);
  ui::hint_text(std::string("Drag the take along the voice-over lane to move it, or drag its edges to trim it. Split it "
                            "(S) to cut out a part: select the piece and press ")
                    .append(platform::shortcut_name(platform::Shortcut::Delete))
                    .append(". It stays with the frame it starts on when you cut or speed up clips before it."));
  if (const std::optional<std::string_view> voice = project::voice_over_tts_voice_id(take)) {
    ai_voice_section(editor, take, *voice, services);
  } else {
    enhance_section(editor, take);
  }
  ImGui::PopID();
}

}  // namespace kr::studio
