#include "studio/sidebar/narration_panel.hpp"

#include <fmt/format.h>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/editor/editor_edit.hpp"
#include "app/narration/narration_panel_rules.hpp"
#include "app/sidebar/edit_rules.hpp"
#include "core/utf8.hpp"
#include "library/narration/narration_commands.hpp"
#include "library/narration/voice_preview.hpp"
#include "speech/model_files.hpp"
#include "studio/narration/narration_controls.hpp"
#include "studio/shell_paint.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/my_voice_panel.hpp"
#include "studio/sidebar/narration_status_row.hpp"
#include "studio/sidebar/narration_voice_picker.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "ui/widgets_sidebar.hpp"
#include "studio/voice_over/row_layout.hpp"

namespace kr::studio {

namespace {

// What every section of one frame reads, derived once at its start.
struct PanelFrame {
  app::EditorState& editor;
  const library::NarrationServices& services;
  std::string voice;
  bool cloud = false;
  bool own = false;
  std::optional<std::string> language;
  double speed = 1;
  app::StatusRowPlace status = app::StatusRowPlace::Nowhere;
  bool busy = false;

  NarrationReading reading() const {
    return {voice, language, speed, editor.package_path(), services};
  }
  void status_row_if(app::StatusRowPlace place) const {
    if (status == place) narration_job_status_row(editor);
  }
};

project::AudioConfig& audio_of(app::EditorState& editor) { return editor.session.package.project.config.audio; }

void language_section(const PanelFrame& f) {
  ui::field_label("Language");
  const std::string shown = app::narration_language_name(f.language);
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 8);
  std::optional<std::string> picked;
  if (ImGui::BeginCombo("##language", shown.c_str())) {
    picked = narration_language_menu(f.language);
    // Its rows are the menu's own, not the toolkit's selectables: a choice
    // or Escape closes the list here.
    if (picked || escape_pressed()) ImGui::CloseCurrentPopup();
    ImGui::EndCombo();
  }
  if (picked) app::pick_narration_language(f.editor, *picked);
  ui::hint_text(app::narration_language_hint(f.language));
}

void voice_section(const PanelFrame& f) {
  ui::field_label("Voice");
  const VoicePicker picker{"panel", f.voice, true, false, f.language};
  if (std::optional<std::string> chosen = narration_voice_picker(picker)) {
    app::pick_narration_voice(f.editor, std::move(*chosen));
  }
  if (!f.cloud) {
    if (std::optional<std::string> chosen = my_voice_panel(f.editor, f.voice)) {
      app::pick_narration_voice(f.editor, std::move(*chosen));
    }
  }
  section_space(4);
  for (const std::string& hint : app::narration_engine_hints(f.voice, f.language)) ui::hint_text(hint);
}

void stop_preview(library::NarrationJob& job) {
  job.preview_stream.reset();
  job.preview_done.reset();
}

void preview_section(const PanelFrame& f) {
  library::NarrationJob& job = f.editor.narration;
  section_space(4);
  const bool playing = job.preview_stream && !(job.preview_done && job.preview_done->load());
  const ui::Response r = enabled_button(!f.busy, playing ? "Stop" : "Preview", "Hear a line in this voice");
  if (r.clicked && !f.busy) {
    stop_preview(job);
    if (!playing) library::spawn_voice_preview(job, {f.voice, f.language, f.speed}, f.services);
  }
  f.status_row_if(app::StatusRowPlace::Preview);
}

void speed_section(const PanelFrame& f) {
  double& speed = slider_value("Speed", f.speed);
  const ui::SliderResult slider = ui::labeled_slider("Speed", speed, 0.7, 1.3, 1.0, "\xC3\x97");
  app::apply_slider_gesture(f.editor, slider_gesture_of(slider), app::LiveAudio::Sync, [&] {
    audio_of(f.editor).krNarrationSpeed = app::stored_narration_speed(speed);
  });
}

void voice_model_section(const PanelFrame& f) {
  if (f.status != app::StatusRowPlace::VoiceModel && (f.cloud || f.own)) return;
  ui::field_label("Voice model");
  if (f.status == app::StatusRowPlace::VoiceModel) {
    narration_job_status_row(f.editor);
    return;
  }
  const double megabytes = static_cast<double>(speech::kokoro_download_size()) / 1'000'000.0;
  library::NarrationJob& job = f.editor.narration;
  if (speech::kokoro_model_installed()) {
    ui::hint_text(fmt::format("Kokoro is downloaded ({:.0f} MB) and works offline.", megabytes));
    if (remove_voice_model_button(!f.busy).clicked && !f.busy) {
      stop_preview(job);
      job.error = library::remove_voice_model();
    }
    return;
  }
  ui::hint_text(fmt::format("Kokoro, about {:.0f} MB, is downloaded once. Without it, the first narration downloads it.",
                            megabytes));
  if (ui::primary_button("Download voice model").clicked && !f.busy) {
    library::start_voice_model_download(job, f.services.models);
  }
}

void script_section(const PanelFrame& f) {
  app::EditorState& editor = f.editor;
  ui::field_label("Script");
  ui::script_box(editor.narration_script, "Type what the voice should say\xE2\x80\xA6");
  ui::hint_text("A blank line makes a longer pause. Numbers like 2\xC3\x97 or 1.5 are read out.");
  section_space(6);
  const bool enabled = library::read_script_enabled(editor.narration, editor.narration_script);
  read_script_button(enabled, editor.playhead_ms, editor.session.segments, editor.narration_script, f.reading(),
                     editor.narration);
  f.status_row_if(app::StatusRowPlace::ReadButton);
}

void takes_section(const PanelFrame& f) {
  const auto& scenes = f.editor.session.package.project.scenes;
  std::vector<library::TakeToReread> takes =
      scenes.empty() ? std::vector<library::TakeToReread>{} : app::narration_takes(scenes.front().voiceOvers);
  if (!takes.empty()) {
    ui::field_label("Narration takes");
    ui::hint_text(app::narration_takes_hint(takes, f.voice));
    const std::string label = library::narration_voice_label(f.voice, speech::process_cloud_voices());
    read_all_takes_button(!f.busy, label, std::move(takes), f.reading(), f.editor.narration);
  }
  f.status_row_if(app::StatusRowPlace::Takes);
}

void error_line(const library::NarrationJob& job) {
  if (!job.error) return;
  section_space(6);
  const ui::ScopedFontSize size(13);
  ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kError));
  ImGui::TextWrapped("%s", job.error->c_str());
  ImGui::PopStyleColor();
}

}  // namespace

void narration_panel(app::EditorState& editor, const library::NarrationServices& services) {
  const project::AudioConfig& audio = audio_of(editor);
  PanelFrame f{editor, services};
  f.voice = app::narration_voice_id(audio);
  f.cloud = app::is_cloud_voice(f.voice);
  f.own = library::is_own_voice_id(f.voice);
  f.language = project::narration_language_code(audio);
  f.speed = library::narration_speed(audio.krNarrationSpeed);
  f.status = app::narration_status_place(editor.narration, editor.selected_voice_over);
  f.busy = library::narration_job_running(editor.narration);

  ImGui::PushID("narration-panel");
  ui::field_label("Narration");
  ui::hint_text(
      "An AI voice reads what you write. Each reading is a voice-over take with captions. The agent narrates with "
      "the same voice and speed.");
  if (f.cloud) language_section(f);
  voice_section(f);
  preview_section(f);
  speed_section(f);
  voice_model_section(f);
  script_section(f);
  takes_section(f);
  error_line(editor.narration);
  ImGui::PopID();
}

}  // namespace kr::studio
