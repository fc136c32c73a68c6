#include "studio/sidebar/capture_device_menu.hpp"

#include <vector>

#include <imgui.h>

#include "audio/microphone.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {

void capture_device_menu(app::EditorState& editor, const platform::AudioDeviceService& devices) {
  const std::vector<audio::MicrophoneInfo> choices = app::microphone_menu_choices(editor, devices);
  for (const audio::MicrophoneInfo& choice : choices) {
    ImGui::PushID(choice.id.c_str());
    const bool ticked = audio::capture_device_checked(editor.chosen_microphone, choice);
    if (ui::check_menu_item_ref(ticked, choice.name).clicked) audio::choose_capture_device(editor.chosen_microphone, choice);
    ImGui::PopID();
  }
}

}  // namespace kr::studio
