#pragma once
// The start picker's settings menu: the recording countdown, the appearance,
// the note on automatic zooms, the updater's state and switches, and
// quitting. It changes the countdown it is lent; every other choice becomes a
// request in the picker's action slot, which the frame update carries out.
// It keeps no state: what it shows comes from its inputs each frame.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "update/update_presentation.hpp"
#include "update/update_state.hpp"
#include "app/services/prefs.hpp"
#include "app/shell/screen.hpp"
#include "ui/picker_widgets.hpp"

namespace kr::studio {

// One entry of the menu, top to bottom.
struct SettingsMenuEntry {
  enum class Kind { Section, Countdown, Choice, Status, Separator };
  Kind kind = Kind::Section;
  std::string text;
  std::string hover;     // choices only; empty for none
  bool checked = false;  // choices only
  // What choosing it writes into the action slot; none: nothing.
  std::optional<app::PickerAction> writes;
  // What choosing it does besides (the update entries).
  update::UpdateClick click = update::UpdateClick::None;
  std::string page;  // with UpdateClick::OpenPage
};

// The menu's entries for these preferences and update state.
std::vector<SettingsMenuEntry> settings_menu_entries(const app::Prefs& prefs, const update::UpdateState& update);

// What the menu asks of the desktop and the updater; empty members are the
// program's own (`open_with_shell`, `update::install_update_and_restart`).
struct SettingsMenuServices {
  std::function<void(std::string_view)> open_page;
  std::function<void()> install_update;
};

// What the picker lends the menu for a frame.
struct SettingsMenuInput {
  // Palette entries 9 and 29 of the picker's copy for the frame: the menu's
  // look (`ui::apply_menu_style`).
  ui::MenuColours colours;
  std::uint64_t& countdown_ms;
  const app::Prefs& prefs;
  app::PickerAction& action;
  const update::UpdateState& update;  // a copy taken for this frame
};

// Draws the menu inside the picker's pop-up in the picker menus' look: the
// section titles, the countdown row (`ui::countdown_selector`) under the first
// one, check rows, status lines and separators of `settings_menu_entries`;
// and carries out a choice made this frame with the primary button.
void settings_menu(const SettingsMenuInput& input, const SettingsMenuServices& services = {});

}  // namespace kr::studio
