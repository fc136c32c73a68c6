#include "studio/picker/capture_buttons.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <imgui.h>

#include "app/picker/picker_layout.hpp"
#include "audio/mic_meter.hpp"
#include "core/utf8.hpp"
#include "studio/menu_parts.hpp"
#include "studio/picker/menus.hpp"
#include "ui/icons.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

using namespace std::chrono_literals;

constexpr float kLabelPoints = 13;
constexpr std::uint8_t kButtonFillAlpha = 36;
constexpr std::chrono::milliseconds kMeterRepaint{50};

ImU32 entry(std::size_t n) { return ui::to_imgui_u32(ui::palette_colour(n)); }

const app::DeviceChoice* find_device(const std::vector<app::DeviceChoice>& devices, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto it = std::ranges::find(devices, *id, &app::DeviceChoice::id);
  return it == devices.end() ? nullptr : &*it;
}

double seconds_of(PickerClock::time_point now) {
  return std::chrono::duration<double>(now.time_since_epoch()).count();
}

// The microphone `KR_TEST_MIC` names, when it is set and one's label holds it.
std::optional<std::string> test_microphone(const std::vector<app::DeviceChoice>& microphones) {
  const char* wanted = std::getenv("KR_TEST_MIC");
  if (!wanted || !*wanted || !core::is_valid_utf8(wanted)) return std::nullopt;
  for (const app::DeviceChoice& mic : microphones) {
    if (mic.label.find(wanted) != std::string::npos) return mic.id;
  }
  return std::nullopt;
}

// The level fill behind the microphone icon: a capsule filled from below.
void paint_level(ImDrawList* painter, ImVec2 centre, float level) {
  constexpr float s = 8;
  const ImVec2 min{centre.x - 0.3f * s, centre.y - 0.9f * s};
  const ImVec2 max{centre.x + 0.3f * s, centre.y + 0.2f * s};
  const float top = max.y - level * (max.y - min.y);
  painter->PushClipRect({min.x - 2, top}, {max.x + 2, max.y + 2}, true);
  painter->AddRectFilled(min, max, entry(ui::kSuccess), 6);
  painter->PopClipRect();
}

// One button with its menu; `level` only for the microphone's.
struct CaptureButton {
  const char* id;
  std::string label;
  ui::IconKind icon;
  bool set;
  std::optional<float> level;
};

bool draw_capture_button(const CaptureButton& button, BarRow& row, const std::function<void()>& menu) {
  const std::string label = ui::cut_to_width(button.label, kLabelPoints, kCaptureLabelMaxWidth);
  const float label_width = ui::text_width(label, kLabelPoints);
  row.place(kCaptureButtonHeight);
  const ui::Response response =
      ui::detail::sense_rect(ImGui::GetID(button.id), {kCaptureButtonExtra + label_width, kCaptureButtonHeight});
  if (response.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // The fill goes under the menu's state of this frame, so it is painted
  // after the menu is handled.
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->ChannelsSplit(2);
  painter->ChannelsSetCurrent(1);
  const float middle = (response.min.y + response.max.y) / 2;
  const ImVec2 icon_centre{response.min.x + 20, middle};
  if (button.level) paint_level(painter, icon_centre, *button.level);
  ui::paint_icon(painter, {icon_centre.x - 8, icon_centre.y - 8}, {icon_centre.x + 8, icon_centre.y + 8}, button.icon,
                 entry(button.set ? ui::kAccentLight : ui::kStrongText));
  const float label_height = ui::text_size(label, kLabelPoints).y;
  draw_text(painter, {response.min.x + 36, middle - label_height / 2}, kLabelPoints, entry(ui::kStrongText), label);
  const ImVec2 chevron{response.max.x - 15, middle + 1};
  ui::paint_icon(painter, {chevron.x - 5, chevron.y - 5}, {chevron.x + 5, chevron.y + 5}, ui::IconKind::ChevronDown,
                 entry(ui::kMutedText));
  const bool open = bar_menu(button.id, response, MenuSide::Left, menu);
  painter->ChannelsSetCurrent(0);
  if (response.hovered || open) painter->AddRectFilled(response.min, response.max, ui::overlay_fill(kButtonFillAlpha), 2);
  painter->ChannelsMerge();
  row.advance();
  return response.hovered;
}

}  // namespace

void take_capture_sources(app::PickerState& picker, app::AppHost& host) {
  if (app::poll_capture_probe(picker)) host.request_repaint_after(app::kProbeRepaint);
}

std::optional<float> keep_mic_meter(app::PickerState& picker, const PickerEnvironment& environment,
                                    app::AppHost& host) {
  const std::vector<app::DeviceChoice>& microphones = picker.sources.microphones;
  if (!picker.choices.microphone) picker.choices.microphone = test_microphone(microphones);
  if (!find_device(microphones, picker.choices.microphone)) {
    picker.mic_meter.reset();
    return std::nullopt;
  }
  const std::string& id = *picker.choices.microphone;
  if (picker.mic_meter && picker.mic_meter->device_key != id) {
    picker.mic_meter.reset();
    picker.mic_meter_retry.reset();
  }
  const double now = seconds_of(environment.now);
  if (!picker.mic_meter && picker.mic_meter_retry.may_open(now)) {
    picker.mic_meter = environment.open_meter ? environment.open_meter(id) : audio::open_level_meter(id);
    if (!picker.mic_meter) picker.mic_meter_retry.failed(now);
  }
  if (!picker.mic_meter) return std::nullopt;
  host.request_repaint_after(kMeterRepaint);
  return audio::meter_fraction(picker.mic_meter->level ? picker.mic_meter->level->load() : 0.0f);
}

std::string capture_label(const std::vector<app::DeviceChoice>& devices, const std::optional<std::string>& chosen,
                          std::string_view unset) {
  const app::DeviceChoice* device = find_device(devices, chosen);
  return device ? device->label : std::string(unset);
}

// A choice in a capture button's menu is the whole answer: the menu closes.
void close_on_choice(bool chosen) {
  if (chosen) ImGui::CloseCurrentPopup();
}

bool capture_buttons(app::PickerState& picker, BarRow& row, std::optional<float> level) {
  const ui::MenuColours colours = ui::menu_colours();
  app::PickerSources& sources = picker.sources;
  app::CaptureChoices& choices = picker.choices;
  bool hovered = false;
  hovered |= draw_capture_button(
      {"##camera", capture_label(sources.cameras, choices.camera, "No camera"), ui::IconKind::Camera,
       choices.camera.has_value(), std::nullopt},
      row, [&] { close_on_choice(camera_menu(colours, sources.cameras, choices.camera)); });
  hovered |= draw_capture_button(
      {"##microphone", capture_label(sources.microphones, choices.microphone, "No microphone"),
       ui::IconKind::Microphone, choices.microphone.has_value(), level},
      row, [&] { close_on_choice(microphone_menu(colours, sources.microphones, choices.microphone)); });
  hovered |= draw_capture_button(
      {"##system-audio", choices.system_audio ? "System audio" : "No system audio", ui::IconKind::Speaker,
       choices.system_audio, std::nullopt},
      row, [&] { close_on_choice(system_audio_menu(colours, sources.system_audio_available, choices.system_audio)); });
  return hovered;
}

}  // namespace kr::studio
