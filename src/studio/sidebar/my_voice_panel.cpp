#include "studio/sidebar/my_voice_panel.hpp"

#include <cstdlib>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/sidebar/my_voice_rules.hpp"
#include "core/utf8.hpp"
#include "library/voices/studio_voice.hpp"
#include "speech/cloud_voices.hpp"
#include "speech/model_files.hpp"
#include "speech/model_store.hpp"
#include "studio/my_voice/own_voice_actions.hpp"
#include "studio/my_voice/studio_voice_buttons.hpp"
#include "studio/my_voice/voice_chips.hpp"
#include "studio/shell_paint.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/my_voice_recorder_panel.hpp"
#include "studio/sidebar/narration_voice_picker.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "ui/widgets_sidebar.hpp"

namespace kr::studio {

namespace {

// A wrapped 13-point line in `colour`.
void small_line(std::string_view text, ImU32 colour) {
  const ui::ScopedFontSize size(13);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ui::text_wrapped_at_spaces(text);
  ImGui::PopStyleColor();
}

void forget_rename(std::string_view voice_id) {
  auto* slot = ui::detail::memory_slot(my_voice_rename_id(voice_id), ui::detail::memory_tag<std::string>(), false);
  if (slot != nullptr) slot->reset();
}

// The rename field while renaming: focused until the focus leaves it, then
// the rename runs when the name changed.
void rename_field(app::EditorState& editor, const library::MyVoice& voice, std::string& text) {
  ImGui::PushID("rename");
  // The edit's own id, as the field makes it.
  ImGui::PushID(&text);
  const ImGuiID edit_id = ImGui::GetID("##text");
  ImGui::PopID();
  if (ImGui::GetActiveID() != edit_id) ImGui::SetKeyboardFocusHere();
  const ui::Response r = ui::text_field(text, library::kDefaultMyVoiceName);
  if (r.changed) library::truncate_to_40_chars(text);
  ImGui::PopID();
  if (!r.lost_focus) return;
  const std::string typed = text;
  forget_rename(voice.id);  // `text` is gone from here on
  if (core::trim_unicode_white_space(typed) != voice.name) {
    app::rename_own_voice(editor.my_voice, editor.studio_voice_job, voice.id, typed);
  }
}

// Whether the studio voice was made from `voice`.
bool has_studio_version(const library::MyVoice& voice) {
  return speech::cloned_cloud_voice() != nullptr && library::load_studio_voice() == voice.id;
}

// The studio part; true when "Use studio version" was clicked.
bool studio_part(app::EditorState& editor, const library::MyVoice& voice) {
  library::StudioVoiceJob& job = editor.studio_voice_job;
  const bool running = library::studio_voice_job_running(job);
  const bool has_studio = has_studio_version(voice);
  if (!has_studio && !running && !library::process_studio_voice_status().enabled()) return false;
  section_space(6);
  small_line("Studio quality", palette_u32(ui::kMutedText));
  bool use = false;
  if (running) {
    studio_voice_working_note();
  } else if (has_studio) {
    ui::hint_text(fmt::format("ElevenLabs made a more realistic version of {}. It reads online, about 8 credits per "
                              "1,000 characters, and is under ElevenLabs \xE2\x86\x92 Yours.",
                              voice.name));
    std::string chosen;
    use = studio_voice_actions(job, chosen) && chosen == speech::kClonedVoiceId;
  } else {
    const speech::CloudVoiceRef other = speech::cloned_cloud_voice();
    const std::string replaces = other ? fmt::format(" It replaces your studio version {}.", other->name) : "";
    ui::hint_text(fmt::format(
        "ElevenLabs can make a more realistic version of {} from its recordings, which are uploaded to ElevenLabs. "
        "Making it confirms this is your own voice and that you agree to ElevenLabs cloning it for your narration. "
        "Reading in it costs credits like the other ElevenLabs voices.{}",
        voice.name, replaces));
    const ui::Response make = ui::secondary_button("Make studio version");
    ui::detail::attach_hover_text(make,
                                  "This is my own voice, and I agree to ElevenLabs making a clone of it for my "
                                  "narration");
    if (make.clicked) library::start_studio_voice_make(job, voice.id);
  }
  if (job.last_error) small_line(*job.last_error, palette_u32(ui::kError));
  return use;
}

// The form in its framed box, scrolled into view once when the environment
// asks for it.
void form_box(app::EditorState& editor, const std::vector<library::MyVoice>& voices, bool busy) {
  app::MyVoiceState& form = editor.my_voice;
  section_space(8);
  if (form.remake_id) {
    for (const library::MyVoice& voice : voices) {
      if (voice.id == *form.remake_id) ui::hint_text(fmt::format("Making {} again from other recordings.", voice.name));
    }
  }
  const ImGuiID scrolled = ImGui::GetID("form-scrolled");
  if (std::getenv("KR_MY_VOICE_FORM") != nullptr && ui::find_memory<bool>(scrolled) == nullptr) {
    ui::store_memory(scrolled, true);
    ImGui::SetScrollHereY(0.0f);
  }
  const ui::WidgetColours c = ui::widget_colours();
  framed_box({c.surface1, c.surface4, 12, 2}, [&] { voice_recorder_box_body(editor, busy); });
}

// While the voice-cloning model is not on this computer: how big it is, and
// where a copy the user already has goes.
void clone_model_note() {
  const speech::ModelOnDisk on_disk = speech::clone_model_on_disk();
  if (on_disk.complete()) return;
  section_space(4);
  if (!on_disk.mismatched.empty()) ui::hint_text(speech::mismatch_text(on_disk.mismatched));
  const bool partly = on_disk.missing_bytes < speech::clone_model_download_size();
  ui::hint_text(fmt::format("{}, about {}, is downloaded once, the first time a voice of yours is made or read.",
                            partly ? "The rest of Chatterbox Turbo" : "Chatterbox Turbo",
                            speech::megabytes_text(on_disk.missing_bytes)));
  ui::hint_text(speech::clone_model_placement());
}

}  // namespace

void my_voice_status_line(app::EditorState& editor) {
  const app::MyVoiceState& form = editor.my_voice;
  if (auto progress = app::making_progress(form.job)) {
    ui::progress_bar_row(static_cast<float>(progress->fraction), palette_u32(ui::kAccent));
    ui::hint_text(progress->text);
  }
  if (form.making_error) small_line(*form.making_error, palette_u32(ui::kError));
}

void my_voice_row(app::EditorState& editor, const library::MyVoice& voice, bool busy, bool confirming_delete) {
  MyVoiceRowActions row;
  row.enabled = !busy;
  row.voice = &voice;
  row.delete_colour = palette_u32(ui::kError);
  row.error = &editor.my_voice.making_error;
  row.form = &editor.my_voice;
  my_voice_row_actions(row);
  ui::own_voice_info_line(confirming_delete, voice.name, voice.seconds, palette_u32(ui::kMutedText));
}

std::optional<std::string> my_voice_panel(app::EditorState& editor, std::string_view current) {
  app::MyVoiceState& form = editor.my_voice;
  const bool busy = app::my_voice_busy(form);
  const std::vector<library::MyVoice> voices = library::list_my_voices();
  std::optional<std::string> result;
  std::string selected(current);
  if (form.pending_voice_choice) {
    selected = std::move(*form.pending_voice_choice);
    form.pending_voice_choice.reset();
    if (selected != current) result = selected;
  }

  ImGui::PushID("my-voice-panel");
  section_space(4);
  small_line("Yours", palette_u32(ui::kMutedText));
  const std::optional<std::size_t> index = app::selected_own_voice(voices, selected);
  std::vector<std::string_view> labels;
  for (const library::MyVoice& voice : voices) labels.push_back(voice.name);
  bool record = false;
  MyVoiceChips chips;
  chips.enabled = !busy;
  chips.selected = index.value_or(voices.size());
  chips.labels = labels;
  chips.job_running = library::my_voice_job_running(form.job);
  chips.form_open = form.open;
  chips.add = &record;
  const MyVoiceChipClicks clicks = my_voice_chip_row(chips);
  if (clicks.clicked) result = voices[*clicks.clicked].id;
  if (clicks.deleted) ui::store_memory(ui::memory_id("my_voice_hover_delete", ""), voices[*clicks.deleted].id);
  if (record) {
    form.remake_id.reset();
    form.open = true;
  }

  const bool making = library::my_voice_job_running(form.job);
  if (form.open) {
    if (!making) clone_model_note();
    form_box(editor, voices, busy);
    ImGui::PopID();
    return result;
  }
  if (voices.empty()) {
    ui::hint_text(
        "Narrate in your own voice and accent from about 20 seconds of recording. It is read on this computer by "
        "Chatterbox Turbo, an open voice-cloning model: free, and your voice is never uploaded.");
  } else if (!confirm_delete_own_voice(voices) && index) {
    const library::MyVoice& voice = voices[*index];
    section_space(6);
    if (std::string* renaming = ui::find_memory<std::string>(my_voice_rename_id(voice.id))) {
      rename_field(editor, voice, *renaming);
    } else {
      my_voice_row(editor, voice, busy, my_voice_confirming_delete(voice.id));
    }
    if (studio_part(editor, voice)) result = std::string(speech::kClonedVoiceId);
  }
  if (!making) clone_model_note();
  my_voice_status_line(editor);
  ImGui::PopID();
  return result;
}

}  // namespace kr::studio
