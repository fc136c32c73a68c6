#include "studio/sidebar/narration_voice_picker.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/narration/narration_panel_rules.hpp"
#include "speech/model_files.hpp"
#include "studio/my_voice/own_voice_actions.hpp"
#include "studio/shell_paint.hpp"
#include "ui/chip_row.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

namespace {

struct VoiceEntry {
  std::string id;
  std::string label;
  bool female = false;
};

constexpr std::string_view kDeleteKind = "my_voice_hover_delete";
constexpr const char* kDeletePopup = "confirm-delete-own-voice";

// The deletion request and its failure are kept per process, like the
// own-voice panel's.
ImGuiID delete_request_id() { return ui::memory_id(kDeleteKind, ""); }
ImGuiID delete_error_id() { return ui::memory_id("my_voice_delete_error", ""); }

void forget_delete_error() { ui::store_memory(delete_error_id(), std::optional<std::string>{}); }

void group_heading(std::string_view text) {
  ImGui::Dummy({0, 4});
  const ui::ScopedFontSize size(13);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::widget_colours().muted_text);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

// A heading and the chips of the entries of one group; the clicked one's id.
std::optional<std::string> voice_group(std::string_view heading, const std::vector<VoiceEntry>& voices,
                                       std::string_view current) {
  group_heading(heading);
  std::vector<std::string_view> labels;
  std::optional<std::size_t> selected;
  for (const VoiceEntry& voice : voices) {
    if (voice.id == current) selected = labels.size();
    labels.push_back(voice.label);
  }
  ImGui::PushID(heading.data(), heading.data() + heading.size());
  const std::optional<std::size_t> clicked = ui::chip_choice(selected, labels);
  ImGui::PopID();
  if (!clicked) return std::nullopt;
  return voices[*clicked].id;
}

std::vector<VoiceEntry> engine_voices(bool cloud, const std::optional<std::string>& language,
                                      const speech::CloudVoiceCatalogue& catalogue) {
  std::vector<VoiceEntry> voices;
  if (cloud) {
    for (const auto& voice : speech::cloud_voices_for_language(language, catalogue)) {
      voices.push_back({voice->id, voice->name, voice->female});
    }
  } else {
    for (const speech::LocalVoice& voice : speech::local_voices()) {
      voices.push_back({std::string(voice.id), std::string(voice.name), voice.female});
    }
  }
  return voices;
}

std::optional<std::string> own_voices(std::string_view current) {
  const std::vector<library::MyVoice> voices = library::list_my_voices();
  if (voices.empty()) return std::nullopt;
  group_heading("Yours");
  std::vector<std::string_view> labels;
  std::size_t selected = voices.size();
  for (std::size_t i = 0; i < voices.size(); ++i) {
    const bool first_stands_for_all = current == "my_voice" && i == 0;
    if (voices[i].id == current || first_stands_for_all) selected = i;
    labels.push_back(voices[i].name);
  }
  const float width = ImGui::GetContentRegionAvail().x - 2 * ImGui::GetStyle().ItemSpacing.x - 4;
  std::optional<std::string> result;
  {
    const ui::ScopedFontSize size(13);
    ImGui::PushID("own-voices");
    const ui::ChipRowResult row = ui::chip_row({labels, selected, std::max(width, 40.0f), true});
    ImGui::PopID();
    if (row.clicked) {
      forget_delete_error();
      result = voices[*row.clicked].id;
    }
    if (row.deleted) {
      forget_delete_error();
      ui::store_memory(delete_request_id(), voices[*row.deleted].id);
      ImGui::OpenPopup(kDeletePopup);
    }
  }
  confirm_delete_own_voice(voices);
  return result;
}

}  // namespace

std::optional<std::string> narration_voice_picker(const VoicePicker& picker,
                                                  const speech::CloudVoiceCatalogue& catalogue) {
  ImGui::PushID("voice-picker");
  ImGui::PushID(picker.salt.data(), picker.salt.data() + picker.salt.size());
  const ImGuiID memory = ImGui::GetID("voice_engine");
  const bool cloud = app::picker_shows_cloud(ui::find_memory<app::VoiceEngineChoice>(memory), picker.current,
                                             catalogue);
  static constexpr std::string_view kEngines[] = {"On this computer", "ElevenLabs"};
  std::optional<std::string> result;
  if (const std::optional<std::size_t> engine = ui::segmented_choice(cloud ? 1 : 0, kEngines, {}, "")) {
    const bool chose_cloud = *engine == 1;
    ui::store_memory(memory, app::VoiceEngineChoice{std::string(picker.current), chose_cloud});
    if (picker.switch_on_engine_change) result = app::engine_switch_voice(chose_cloud, picker.language, catalogue);
    ImGui::PopID();
    ImGui::PopID();
    return result;
  }
  std::vector<VoiceEntry> male;
  std::vector<VoiceEntry> female;
  for (VoiceEntry& voice : engine_voices(cloud, picker.language, catalogue)) {
    (voice.female ? female : male).push_back(std::move(voice));
  }
  if (auto clicked = voice_group("Male", male, picker.current)) result = std::move(clicked);
  if (auto clicked = voice_group("Female", female, picker.current)) result = std::move(clicked);
  if (picker.show_own_voices && !cloud) {
    if (auto clicked = own_voices(picker.current)) result = std::move(clicked);
  }
  if (cloud) {
    if (const speech::CloudVoiceRef cloned = speech::cloned_cloud_voice(catalogue)) {
      if (auto clicked = my_voice_choice_row(cloned->id, cloned->name, picker.current)) result = std::move(clicked);
    }
  }
  ImGui::PopID();
  ImGui::PopID();
  return result;
}

bool confirm_delete_own_voice(const std::vector<library::MyVoice>& voices) {
  const std::string* request = ui::find_memory<std::string>(delete_request_id());
  const auto voice = request == nullptr ? voices.end()
                                        : std::find_if(voices.begin(), voices.end(),
                                                       [&](const library::MyVoice& v) { return v.id == *request; });
  bool shown = false;
  if (voice != voices.end()) {
    if (!ImGui::IsPopupOpen(kDeletePopup)) ImGui::OpenPopup(kDeletePopup);
    if (ImGui::BeginPopup(kDeletePopup)) {
      shown = true;
      std::optional<std::string>& error = ui::store_memory(delete_error_id(), std::optional<std::string>{});
      delete_my_voice_confirm(voice->id, voice->name, error);
      ImGui::EndPopup();
    }
    // Cancel, Delete or a click beside the question close it: the request goes.
    if (!ImGui::IsPopupOpen(kDeletePopup)) ui::store_memory(delete_request_id(), std::string{});
  }
  const auto* error = ui::find_memory<std::optional<std::string>>(delete_error_id());
  if (error != nullptr && *error) {
    const ui::ScopedFontSize size(12.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kError));
    ImGui::TextWrapped("%s", (*error)->c_str());
    ImGui::PopStyleColor();
  }
  return shown;
}

std::optional<std::string> my_voice_choice_row(std::string_view id, std::string_view label, std::string_view current) {
  group_heading("Yours");
  const std::string_view labels[] = {label};
  ImGui::PushID("my-voice-choice");
  const std::optional<std::size_t> clicked =
      ui::chip_choice(current == id ? std::optional<std::size_t>(0) : std::nullopt, labels);
  ImGui::PopID();
  if (!clicked) return std::nullopt;
  return std::string(id);
}

void revoice_voice_list(bool enabled, std::string_view salt, std::string_view current,
                        const std::optional<std::string>& language,
                        std::optional<std::pair<std::string, std::string>>& pending, std::string_view note,
                        const speech::CloudVoiceCatalogue& catalogue) {
  ImGui::BeginDisabled(!enabled);
  const VoicePicker picker{salt, current, false, true, language};
  if (std::optional<std::string> chosen = narration_voice_picker(picker, catalogue)) {
    pending = std::pair(std::move(*chosen), std::string(note));
  }
  ImGui::EndDisabled();
}

}  // namespace kr::studio
