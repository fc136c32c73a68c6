#include "studio/editor/voice_over_recorder_stub.hpp"

#include <string>

#include <imgui.h>

#include "audio/microphone.hpp"
#include "studio/editor/preview_menus.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {
namespace {

constexpr float kWidth = 300;
constexpr float kHeight = 92;
constexpr const char* kMicrophoneMenu = "##voice-over-microphone";

std::string microphone_label(const app::EditorState& editor) {
  if (editor.chosen_microphone) return editor.chosen_microphone->name;
  const std::vector<audio::MicrophoneInfo> none;
  return audio::default_capture_device_label(editor.microphones ? *editor.microphones : none);
}

}  // namespace

void voice_over_recorder_overlay(app::EditorState& editor, const app::PointRect& area) {
  const ImVec2 min{area.x + area.width - kWidth - 12, area.y + area.height - kHeight - 12};
  const ui::WidgetColours colours = ui::widget_colours();
  ImGui::GetWindowDrawList()->AddRectFilled(min, {min.x + kWidth, min.y + kHeight}, colours.surface2, 10);
  ImGui::PushID("voice-over-recorder");
  ImGui::SetCursorScreenPos({min.x + 12, min.y + 10});
  ImGui::TextUnformatted("Voice-over");
  ImGui::SetCursorScreenPos({min.x + 12, min.y + 40});
  const ui::Response microphone = ui::icon_label_button(ui::IconKind::Microphone, microphone_label(editor), true);
  if (microphone.clicked) ImGui::OpenPopup(kMicrophoneMenu);
  // The panel sits at the canvas's bottom: the menu opens upwards.
  ImGui::SetNextWindowPos({microphone.min.x, microphone.min.y - 2}, ImGuiCond_Always, {0, 1});
  if (ImGui::BeginPopup(kMicrophoneMenu)) {
    voice_over_microphone_menu(ui::menu_colours(), microphone.max.x - microphone.min.x, editor);
    ImGui::EndPopup();
  }
  ImGui::SetCursorScreenPos({min.x + kWidth - 72, min.y + 10});
  if (ui::secondary_button("Close").clicked) editor.voice_over_window_open = false;
  ImGui::PopID();
}

}  // namespace kr::studio
