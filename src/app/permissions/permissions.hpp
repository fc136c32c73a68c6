#pragma once
// The permissions window's rules without drawing: the rows of its two
// groups, the widths their texts get, when its height follows its content,
// what the rows' buttons and "Quit and reopen" do.
//
// The states come from the environment (`permissions_from_env`): X11
// desktops grant these permissions without asking, so KR_SHOW_PERMISSIONS
// only shows how the window looks when they are missing.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "recording/window_services.hpp"
#include "update/update_install.hpp"
#include "app/host/app_host.hpp"

namespace kr::app {

// The permission states the permissions window shows.
enum class PermissionState : std::uint8_t { Granted, Denied, NotDetermined, Unavailable };
using PermissionStates = std::array<PermissionState, 5>;

// The permissions window's state, while it is shown: 480 points wide, its
// inner `height` following its content. `viewport` holds the drawing side's
// native window and logo texture, released with this state.
struct PermissionsWindow {
  std::shared_ptr<void> viewport;
  double last_poll_seconds = 0;
  bool placed = false;
  std::optional<PointPos> position;
  float height = 500;
  bool accessibility_asked = false;
  bool closed = false;
  PermissionStates states{};
};

// The states the environment asks the window to show
// (`AppServices::permission_override`): none reads as all granted.
using PermissionReader = std::function<std::optional<PermissionStates>()>;
// Opens the system's privacy settings for a permission
// (`AppServices::open_privacy_settings`).
using PrivacySettingsOpener = std::function<void(recording::PermissionKind)>;

inline constexpr float kPermissionsWidth = 480;
inline constexpr const char* kPermissionsTitle = "Kestrova permissions";

// One row of a group: its permission, title and description.
struct PermissionRow {
  recording::PermissionKind kind;
  std::string_view title;
  std::string_view description;
};

// The "Required" group's rows (screen recording, input monitoring) and the
// "Optional" group's (microphone, camera, accessibility), in their order.
std::span<const PermissionRow> required_permission_rows();
std::span<const PermissionRow> optional_permission_rows();

// The state of `kind` in `states`.
PermissionState permission_state(const PermissionStates& states, recording::PermissionKind kind);

// The row's description for its state: input monitoring, when denied, tells
// how to add the program instead.
std::string_view permission_description(const PermissionRow& row, PermissionState state);

// The width of a row's status area for `state` (points).
float permission_status_width(PermissionState state);

// The width a row's title and description wrap at in a card `available`
// points wide: the card less the icon column, the status area and a margin,
// never under 80.
float permission_text_width(float available, PermissionState state);

// A row's height for its wrapped title and description heights: at least 52.
float permission_row_height(float title_height, float description_height);

// Whether both required permissions are granted ("Continue", no footnote).
bool permissions_ready(const PermissionStates& states);

// The window's new inner height for content whose bottom edge is at
// `content_bottom` (points): that edge plus the margin, rounded up; none while
// it is within a point of `height`.
std::optional<float> permissions_new_height(float height, float content_bottom);

// The five states the environment asks for: KR_SHOW_PERMISSIONS exactly
// "denied" gives screen recording and input monitoring denied and the other
// three not yet asked; nothing otherwise (all granted).
std::optional<PermissionStates> permissions_from_env();

// Reads the states again into `window` now.
void reread_permissions(PermissionsWindow& window, const PermissionReader& read);

// A click on the button of `kind`'s row. The first click on accessibility's
// only reads the states again, a later one opens its settings first; any
// other row opens its settings unless it was never asked. The states are
// read again in every case.
void permission_button_clicked(PermissionsWindow& window, recording::PermissionKind kind, const PermissionReader& read,
                               const PrivacySettingsOpener& open_settings);

// Starts the program anew through `launch`: /proc/self/exe without
// arguments. False (logged) when it could not start.
bool relaunch_program(const update::HandOverLauncher& launch = update::launch_detached);

}  // namespace kr::app
