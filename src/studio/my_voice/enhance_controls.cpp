#include "studio/my_voice/enhance_controls.hpp"

#include <vector>

#include "app/editor/enhance_start.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

void group_heading(std::string_view text, ImU32 colour) {
  const ui::ScopedFontSize size(13);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

// One heading and the chips of `voices`; a click chooses that voice.
void voice_group(std::string_view heading, ImU32 colour, const std::vector<speech::CloudVoiceRef>& voices,
                 std::string& chosen_voice) {
  ImGui::Dummy({0, 4});
  group_heading(heading, colour);
  std::vector<std::string_view> names;
  std::optional<std::size_t> selected;
  for (const speech::CloudVoiceRef& voice : voices) {
    if (voice->id == chosen_voice) selected = names.size();
    names.push_back(voice->name);
  }
  ImGui::PushID(heading.data(), heading.data() + heading.size());
  if (auto clicked = ui::chip_choice(selected, names)) chosen_voice = voices[*clicked]->id;
  ImGui::PopID();
}

}  // namespace

ImGuiID enhance_mode_id(std::string_view voice_over_id) { return ui::memory_id("enhance_mode", voice_over_id); }

void enhance_voice_picker(bool enabled, bool& revoice, ImU32 label_colour, std::string& chosen_voice,
                          const speech::CloudVoiceCatalogue& catalogue) {
  ImGui::BeginDisabled(!enabled);
  const std::string_view modes[] = {"Clean up", "Re-voice"};
  if (auto picked = ui::segmented_choice(revoice ? 1 : 0, modes, {}, "")) revoice = *picked == 1;
  if (revoice) {
    std::vector<speech::CloudVoiceRef> male;
    std::vector<speech::CloudVoiceRef> female;
    if (const speech::CloudVoiceList list = speech::cloud_voice_list(catalogue)) {
      for (const speech::CloudVoiceRef& voice : *list) (voice->female ? female : male).push_back(voice);
    }
    voice_group("Male", label_colour, male, chosen_voice);
    voice_group("Female", label_colour, female, chosen_voice);
    if (speech::CloudVoiceRef studio = speech::cloned_cloud_voice(catalogue)) {
      voice_group("Yours", label_colour, {studio}, chosen_voice);
    }
  }
  ImGui::EndDisabled();
}

bool enhance_button(const EnhanceButton& button, app::EditorState& editor, const library::VoiceBackend& backend) {
  ImGui::BeginDisabled(!button.enabled);
  const ui::Response r = ui::primary_button(button.label);
  ImGui::EndDisabled();
  if (!button.enabled) {
    ui::detail::attach_hover_text(r, button.already ? "This take already sounds like this"
                                                    : "ElevenLabs is working on a voice-over");
    return false;
  }
  return r.clicked && app::start_enhance(editor, button.voice_over_id, button.voice, backend);
}

}  // namespace kr::studio
