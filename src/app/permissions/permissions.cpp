#include "app/permissions/permissions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/log.hpp"
#include "platform/process.hpp"

namespace kr::app {

namespace {

using recording::PermissionKind;

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::permissions"); }

// The window's inner margin (points).
constexpr float kMargin = 22;
// The icon column left of a row's texts, and the margin right of them.
constexpr float kIconColumn = 48;
constexpr float kTextMargin = 24;
constexpr float kSmallestTextWidth = 80;
constexpr float kSmallestRowHeight = 52;

constexpr std::array<PermissionRow, 2> kRequired{{
    {PermissionKind::ScreenRecording, "Screen Recording", "Capture the display or a window."},
    {PermissionKind::InputMonitoring, "Input Monitoring", "Smooth cursor and automatic zooms from clicks and keys."},
}};
constexpr std::array<PermissionRow, 3> kOptional{{
    {PermissionKind::Microphone, "Microphone", "Record your voice with the screen."},
    {PermissionKind::Camera, "Camera", "Record yourself next to the screen."},
    {PermissionKind::Accessibility, "Accessibility", "Automatic zooms follow the text you type."},
}};

}  // namespace

std::span<const PermissionRow> required_permission_rows() { return kRequired; }
std::span<const PermissionRow> optional_permission_rows() { return kOptional; }

PermissionState permission_state(const PermissionStates& states, PermissionKind kind) {
  return states[static_cast<std::size_t>(kind)];
}

std::string_view permission_description(const PermissionRow& row, PermissionState state) {
  if (row.kind == PermissionKind::InputMonitoring && state == PermissionState::Denied)
    return "Click + in System Settings, add Kestrova.";
  return row.description;
}

float permission_status_width(PermissionState state) {
  switch (state) {
    case PermissionState::Denied:
      return 108;
    case PermissionState::NotDetermined:
      return 72;
    case PermissionState::Granted:
    case PermissionState::Unavailable:
      break;
  }
  return 84;
}

float permission_text_width(float available, PermissionState state) {
  return std::max(available - kIconColumn - permission_status_width(state) - kTextMargin, kSmallestTextWidth);
}

float permission_row_height(float title_height, float description_height) {
  return std::max(title_height + 3 + description_height + 18, kSmallestRowHeight);
}

bool permissions_ready(const PermissionStates& states) {
  return permission_state(states, PermissionKind::ScreenRecording) == PermissionState::Granted &&
         permission_state(states, PermissionKind::InputMonitoring) == PermissionState::Granted;
}

std::optional<float> permissions_new_height(float height, float content_bottom) {
  const float wanted = std::ceil(content_bottom + kMargin);
  if (std::abs(wanted - height) <= 1) return std::nullopt;
  return wanted;
}

std::optional<PermissionStates> permissions_from_env() {
  const char* value = std::getenv("KR_SHOW_PERMISSIONS");
  if (value == nullptr || std::string_view(value) != "denied") return std::nullopt;
  return PermissionStates{PermissionState::Denied, PermissionState::Denied, PermissionState::NotDetermined,
                          PermissionState::NotDetermined, PermissionState::NotDetermined};
}

void reread_permissions(PermissionsWindow& window, const PermissionReader& read) {
  window.states = read ? read().value_or(PermissionStates{}) : PermissionStates{};
}

void permission_button_clicked(PermissionsWindow& window, PermissionKind kind, const PermissionReader& read,
                               const PrivacySettingsOpener& open_settings) {
  bool open = false;
  if (kind == PermissionKind::Accessibility) {
    open = window.accessibility_asked;
    window.accessibility_asked = true;
  } else {
    open = permission_state(window.states, kind) != PermissionState::NotDetermined;
  }
  if (open && open_settings) open_settings(kind);
  reread_permissions(window, read);
}

bool relaunch_program(const update::HandOverLauncher& launch) {
  auto started = launch(platform::Command("/proc/self/exe"));
  if (!started) log()->warn("the program could not be started again: {}", started.error());
  return started.has_value();
}

}  // namespace kr::app
