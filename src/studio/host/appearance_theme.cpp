#include "studio/host/appearance_theme.hpp"

namespace kr::studio {

AppearanceTheme appearance_theme(app::Appearance appearance) {
  using ui::ThemePreference;
  switch (appearance) {
    case app::Appearance::Kestrova:
      return {&ui::kestrova_dark_palette(), &ui::kestrova_light_palette(), ThemePreference::Dark};
    case app::Appearance::KestrovaLight:
      return {&ui::kestrova_dark_palette(), &ui::kestrova_light_palette(), ThemePreference::Light};
    case app::Appearance::System:
      return {&ui::kestrova_dark_palette(), &ui::kestrova_light_palette(), ThemePreference::System};
    case app::Appearance::Light:
      return {&ui::standard_dark_palette(), &ui::standard_light_palette(), ThemePreference::Light};
    case app::Appearance::Dark:
      return {&ui::standard_dark_palette(), &ui::standard_light_palette(), ThemePreference::Dark};
    case app::Appearance::OsakaJade:
      return {&ui::osaka_jade_palette(), &ui::standard_light_palette(), ThemePreference::Dark};
  }
  return appearance_theme(app::Appearance::Kestrova);
}

void set_appearance(app::Appearance appearance, ui::ThemeState& theme) {
  const AppearanceTheme choice = appearance_theme(appearance);
  theme.set_palettes(*choice.dark, *choice.light, choice.preference);
  theme.sync_with_system();
}

}  // namespace kr::studio
