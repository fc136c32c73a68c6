#include "studio/sidebar/device_menu_body.hpp"

#include <algorithm>
#include <vector>

#include <imgui.h>

#include "audio/microphone.hpp"

namespace kr::studio {

namespace {

constexpr float kMinimumWidth = 260;

}  // namespace

void capture_device_menu(app::EditorState& editor) {
  const std::vector<audio::MicrophoneInfo> listed = editor.microphones.value_or(std::vector<audio::MicrophoneInfo>{});
  for (const audio::MicrophoneInfo& choice : audio::capture_device_choices(listed)) {
    const bool ticked = audio::capture_device_checked(editor.chosen_microphone, choice);
    ImGui::PushID(choice.id.c_str());
    if (ImGui::Selectable(choice.name.c_str(), ticked)) {
      if (choice.id == audio::kDefaultMicrophoneId) {
        editor.chosen_microphone.reset();
      } else {
        editor.chosen_microphone = choice;
      }
    }
    ImGui::PopID();
  }
}

void device_menu_body(const DeviceMenuOutlines& outlines, float width, app::EditorState& editor) {
  const ui::MenuStyle style = ui::apply_menu_style(ui::menu_colours());
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_Border, outlines.widget);
  ui::reserve_content_width(std::max(width, kMinimumWidth));
  capture_device_menu(editor);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

}  // namespace kr::studio
