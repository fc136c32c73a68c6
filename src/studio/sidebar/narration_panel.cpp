#include "studio/sidebar/narration_panel.hpp"

#include <fmt/format.h>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/editor/editor_edit.hpp"
#include "app/narration/narration_panel_rules.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "core/utf8.hpp"
#include "library/narration/narration_commands.hpp"
#include "library/narration/voice_preview.hpp"
#include "speech/model_files.hpp"
#include "speech/model_store.hpp"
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
#include "studio/sidebar/tab_rows.hpp"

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
    if (error_place(editor.narration) == place) error_line(editor.narration);
  }

  // Where the last job's error shows: beside the control that started the
  // job (the voice model's row for its download or removal, the preview
  // button, the read button for one reading, the takes for several);
  // nowhere while a job runs or without an error.
  static app::StatusRowPlace error_place(const library::NarrationJob& job) {
    if (!job.error || library::narration_job_running(job)) return app::StatusRowPlace::Nowhere;
    switch (job.activity) {
      case library::NarrationActivity::ModelDownload:
        return app::StatusRowPlace::VoiceModel;
      case library::NarrationActivity::Preview:
        return app::StatusRowPlace::Preview;
      case library::NarrationActivity::Reading:
        return job.take_count > 1 ? app::StatusRowPlace::Takes : app::StatusRowPlace::ReadButton;
    }
    return app::StatusRowPlace::Nowhere;
  }

  // The job's error as a sentence: a lower-case cause from below ("unknown
  // voice ...") gets its capital and its full stop.
  static void error_line(const library::NarrationJob& job) {
    section_space(4);
    std::string text = *job.error;
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 'a' + 'A');
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text.push_back('.');
    ui::error_text(text);
  }
};

// A voice picked in the panel: the error of a job for the voice before it
// has lost its cause, and goes.
void pick_voice(const PanelFrame& f, std::string voice) {
  if (!library::narration_job_running(f.editor.narration)) f.editor.narration.error.reset();
  app::pick_narration_voice(f.editor, std::move(voice));
}

project::AudioConfig& audio_of(app::EditorState& editor) { return editor.session.package.project.config.audio; }

void language_section(const PanelFrame& f) {
  ui::field_label("Language");
  const std::string shown = app::narration_language_name(f.language);
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 8);
  std::optional<std::string> picked;
  if (ui::begin_drop_down("##language", shown.c_str())) {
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
  if (std::optional<std::string> chosen = narration_voice_picker(picker)) pick_voice(f, std::move(*chosen));
  if (!f.cloud) {
    if (std::optional<std::string> chosen = my_voice_panel(f.editor, f.voice)) pick_voice(f, std::move(*chosen));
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
  live_slider(f.editor, "Speed", f.speed, 0.7, 1.3, 1.0, "\xC3\x97", [&](double speed) {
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
  library::NarrationJob& job = f.editor.narration;
  const speech::ModelOnDisk on_disk = speech::kokoro_model_on_disk();
  if (on_disk.complete()) {
    const std::string size = speech::megabytes_text(speech::kokoro_download_size());
    ui::hint_text(fmt::format("Kokoro is downloaded ({}) and works offline.", size));
    if (remove_voice_model_button(!f.busy).clicked && !f.busy) {
      stop_preview(job);
      job.error = library::remove_voice_model();
      // Its error shows on this row, where the model's download shows its own.
      job.activity = library::NarrationActivity::ModelDownload;
    }
    f.status_row_if(app::StatusRowPlace::VoiceModel);
    return;
  }
  // The size of what is still to come: files already in place are not
  // counted again.
  const std::string size = speech::megabytes_text(on_disk.missing_bytes);
  if (!on_disk.mismatched.empty()) ui::hint_text(speech::mismatch_text(on_disk.mismatched));
  const bool partly = on_disk.missing_bytes < speech::kokoro_download_size();
  ui::hint_text(partly ? fmt::format("The rest of Kokoro, about {}, is downloaded once. Without it, the first "
                                     "narration downloads it.",
                                     size)
                       : fmt::format("Kokoro, about {}, is downloaded once. Without it, the first narration "
                                     "downloads it.",
                                     size));
  ui::hint_text(speech::kokoro_model_placement());
  if (ui::primary_button("Download voice model").clicked && !f.busy) {
    library::start_voice_model_download(job, f.services.models);
  }
  f.status_row_if(app::StatusRowPlace::VoiceModel);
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
  // An error whose place is not drawn (the voice model's row is left out
  // for a cloud or own voice) shows at the end.
  const app::StatusRowPlace error_at = PanelFrame::error_place(editor.narration);
  const bool model_row_drawn = !(f.cloud || f.own);
  if (error_at == app::StatusRowPlace::VoiceModel && !model_row_drawn) PanelFrame::error_line(editor.narration);
  ImGui::PopID();
}

}  // namespace kr::studio
