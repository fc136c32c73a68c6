#pragma once
// How the update state reads on the surfaces that show it, so that it reads
// the same everywhere: the settings menu's update section, the editor's top
// bar badge and the start picker's dot on the settings button. Pure
// functions of a state snapshot; the surfaces draw and act on the answer:
//
//   const UpdateState state = update_state_snapshot();
//   const UpdateMenuLine line = settings_menu_update_line(state);
//   if (line.kind == UpdateMenuLine::Kind::Item && clicked(line.text, line.hover)) {
//     if (line.click == UpdateClick::OpenPage) open_with_shell(line.page);
//     if (line.click == UpdateClick::Install) install_update_and_restart();
//   }

#include <optional>
#include <string>
#include <string_view>

#include "update/update_state.hpp"

namespace kr::update {

// What a click on an update entry does.
enum class UpdateClick {
  None,
  OpenPage,  // open `page` with the desktop
  Install,   // `install_update_and_restart` (the top bar saves unsaved edits first)
};

// The settings menu's update section, beside the line of the state.
inline constexpr std::string_view kCheckNowLabel = "Check for updates now";
inline constexpr std::string_view kCheckAutomaticallyLabel = "Check automatically";
inline constexpr std::string_view kCheckAutomaticallyHint =
    "Once a day at launch: one request to GitHub's public releases API, nothing about you is sent. A newer "
    "version downloads in the background and installs when you restart";

// "Updates · v" followed by `app_version()`.
std::string settings_menu_update_header();

// The line of the settings menu for a state: nothing (`Idle`), a status line
// ("Checking…", "Downloading v1.2…" with " 40%" once the total is known,
// "Kestrova is up to date", "Could not reach GitHub"), or an item with its
// hover text and click ("Update to v1.2…" opens the page; "Restart to update
// to v1.2" installs).
struct UpdateMenuLine {
  enum class Kind { Nothing, Status, Item };
  Kind kind = Kind::Nothing;
  std::string text;
  std::string hover;                     // items only
  UpdateClick click = UpdateClick::None;  // items only
  std::string page;                      // with OpenPage
  friend bool operator==(const UpdateMenuLine&, const UpdateMenuLine&) = default;
};
UpdateMenuLine settings_menu_update_line(const UpdateState& state);

// Whether the menu shows "Check for updates now": in every state but
// `Checking`.
bool settings_menu_offers_check(const UpdateState& state);

// The editor top bar's small button: "Update v1.2" (opens the page) for
// `Available` and `InstallFailed`, "Restart for v1.2" (installs) for `Ready`;
// none in every other state.
struct UpdateBadge {
  std::string label;
  std::string hover;
  UpdateClick click = UpdateClick::None;
  std::string page;  // with OpenPage
  friend bool operator==(const UpdateBadge&, const UpdateBadge&) = default;
};
std::optional<UpdateBadge> top_bar_update_badge(const UpdateState& state);

// Whether the start picker paints a dot on its settings button: while an
// update is available, downloading, ready, or failed to install.
bool picker_shows_update_dot(const UpdateState& state);

}  // namespace kr::update
