#include "studio/my_voice/own_voice_actions.hpp"

#include "app/editor/my_voice_form.hpp"
#include "library/voices/studio_voice.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_sidebar.hpp"

namespace kr::studio {
namespace {

// "Delete" with its hover text: removes the voice and says how it went.
bool delete_button(std::string_view voice_id, std::optional<std::string>& error) {
  const ui::Response r = ui::secondary_button("Delete");
  ui::detail::attach_hover_text(r, "Takes already read keep their audio");
  if (!r.clicked) return false;
  auto deleted = library::delete_my_voice(voice_id);
  error = deleted ? std::nullopt : std::optional<std::string>(deleted.error().text());
  return true;
}

}  // namespace

ImGuiID my_voice_delete_id(std::string_view voice_id) { return ui::memory_id("my_voice_delete", voice_id); }
ImGuiID my_voice_rename_id(std::string_view voice_id) { return ui::memory_id("my_voice_renaming", voice_id); }

bool my_voice_confirming_delete(std::string_view voice_id) {
  const bool* confirming = ui::find_memory<bool>(my_voice_delete_id(voice_id));
  return confirming != nullptr && *confirming;
}

void my_voice_row_actions(const MyVoiceRowActions& row) {
  const library::MyVoice& voice = *row.voice;
  const ui::WidgetColours c = ui::widget_colours();
  const ImGuiID delete_id = my_voice_delete_id(voice.id);
  ImGui::PushID(voice.id.c_str());
  ImGui::BeginDisabled(!row.enabled);
  if (my_voice_confirming_delete(voice.id)) {
    if (ui::secondary_button("Cancel").clicked) ui::store_memory(delete_id, false);
    ImGui::SameLine();
    if (delete_button(voice.id, *row.error)) ui::store_memory(delete_id, false);
  } else {
    if (ui::icon_button(ui::IconKind::Trash, 14, "Delete " + voice.name, row.delete_colour).clicked) {
      ui::store_memory(delete_id, true);
    }
    ImGui::SameLine();
    if (ui::icon_button(ui::IconKind::Restart, 14, "Make it again from other recordings", c.text).clicked) {
      app::remake_my_voice(*row.form, voice);
    }
    ImGui::SameLine();
    if (ui::icon_button(ui::IconKind::Pencil, 14, "Rename", c.text).clicked) {
      ui::store_memory(my_voice_rename_id(voice.id), voice.name);
    }
  }
  ImGui::EndDisabled();
  ImGui::PopID();
}

void delete_my_voice_confirm(std::string_view voice_id, std::string_view name, std::optional<std::string>& error) {
  const std::string question = ui::own_voice_delete_question(name);
  ImGui::TextUnformatted(question.c_str());
  if (ui::secondary_button("Cancel").clicked) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  if (delete_button(voice_id, error)) ImGui::CloseCurrentPopup();
}

}  // namespace kr::studio
