#include "studio/picker/menus.hpp"

#include <string_view>

#include <imgui.h>

#include "ui/widgets_check.hpp"

namespace kr::studio {

namespace {

// The menu's look and width, for the menu's scope.
struct PickerMenuScope {
  explicit PickerMenuScope(const ui::MenuColours& colours) : style(ui::apply_menu_style(colours)) {
    ui::reserve_content_width(kPickerMenuMinWidth);
  }
  ui::MenuStyle style;
};

// The device rows of a menu, each ticked while `chosen` is its id; a click
// makes `chosen` that id at once, so the rows after it show the new tick.
// Gives the device whose row was clicked.
const app::DeviceChoice* device_rows(std::span<const app::DeviceChoice> devices, std::optional<std::string>& chosen) {
  const app::DeviceChoice* clicked = nullptr;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (ui::check_menu_item(chosen == devices[i].id, devices[i].label).clicked) {
      chosen = devices[i].id;
      clicked = &devices[i];
    }
    ImGui::PopID();
  }
  return clicked;
}

}  // namespace

bool camera_menu(const ui::MenuColours& colours, std::span<const app::DeviceChoice> cameras,
                 std::optional<std::string>& camera) {
  const PickerMenuScope scope(colours);
  bool clicked = false;
  if (ui::check_menu_item(!camera.has_value(), "Don't record camera").clicked) {
    camera.reset();
    clicked = true;
  }
  return device_rows(cameras, camera) != nullptr || clicked;
}

bool microphone_menu(const ui::MenuColours& colours, std::span<const app::DeviceChoice> microphones,
                     std::optional<std::string>& microphone, audio::CaptureDeviceMemory& memory) {
  const PickerMenuScope scope(colours);
  bool clicked = false;
  if (ui::check_menu_item(!microphone.has_value(), "Don't record microphone").clicked) {
    microphone.reset();
    clicked = true;
  }
  if (const app::DeviceChoice* chosen = device_rows(microphones, microphone)) {
    audio::remember_capture_device(recording::MicrophoneInfo{chosen->id, chosen->label, false}, memory);
    clicked = true;
  }
  return clicked;
}

bool system_audio_menu(const ui::MenuColours& colours, bool available, bool& system_audio) {
  const PickerMenuScope scope(colours);
  bool clicked = false;
  if (ui::check_menu_item(!system_audio, "Don't record system audio").clicked) {
    system_audio = false;
    clicked = true;
  }
  ImGui::BeginDisabled(!available);
  if (ui::check_menu_item(system_audio, "Record system audio from all apps").clicked) {
    system_audio = true;
    clicked = true;
  }
  ImGui::EndDisabled();
  return clicked;
}

bool device_chooser_menu(std::span<const app::DeviceChoice> devices, app::PickerState& picker,
                         app::PickerAction& action) {
  bool clicked = false;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Button(devices[i].label.c_str())) {
      picker.source_kind = app::SourceKind::Device;
      app::RecordRequest request = app::build_record_request(picker, app::SourceKind::Device);
      request.device_id = devices[i].id;
      action = app::picker_action::RecordNow{std::move(request)};
      clicked = true;
    }
    ImGui::PopID();
  }
  return clicked;
}

}  // namespace kr::studio
