#pragma once
// What each appearance of the preferences installs in the theme: the
// palettes of its dark and light modes and which mode it shows.

#include "app/services/prefs.hpp"
#include "ui/theme.hpp"

namespace kr::studio {

struct AppearanceTheme {
  const ui::Palette* dark = nullptr;
  const ui::Palette* light = nullptr;
  ui::ThemePreference preference = ui::ThemePreference::Dark;
};

// "kestrova": kestrova palettes, dark; "kestrova-light": kestrova palettes,
// light; "system": kestrova palettes, the desktop's mode; "light" and "dark":
// the standard palettes in that mode; "osaka-jade": osaka jade and standard
// light, dark.
AppearanceTheme appearance_theme(app::Appearance appearance);

// Installs the appearance's palettes and preference in `theme`, then follows
// the desktop's mode (`ThemeState::sync_with_system`).
void set_appearance(app::Appearance appearance, ui::ThemeState& theme = ui::process_theme());

}  // namespace kr::studio
