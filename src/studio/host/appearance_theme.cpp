#include "studio/host/appearance_theme.hpp"

namespace kr::studio {

AppearanceTheme appearance_theme(Appearance appearance) {
  using ui::ThemePreference;
  switch (appearance) {
    case Appearance::Kestrova:
      return {&ui::kestrova_dark_palette(), &ui::kestrova_light_palette(), ThemePreference::Dark};
    case Appearance::KestrovaLight:
      return {&ui::kestrova_dark_palette(), &ui::kestrova_light_palette(), ThemePreference::Light};
    case Appearance::System:
      return {&ui::kestrova_dark_palette(), &ui::kestrova_light_palette(), ThemePreference::System};
    case Appearance::Light:
      return {&ui::standard_dark_palette(), &ui::standard_light_palette(), ThemePreference::Light};
    case Appearance::Dark:
      return {&ui::standard_dark_palette(), &ui::standard_light_palette(), ThemePreference::Dark};
    case Appearance::OsakaJade:
      return {&ui::osaka_jade_palette(), &ui::standard_light_palette(), ThemePreference::Dark};
  }
  return appearance_theme(Appearance::Kestrova);
}

void set_appearance(Appearance appearance, ui::ThemeState& theme) {
  const AppearanceTheme choice = appearance_theme(appearance);
  theme.set_palettes(*choice.dark, *choice.light, choice.preference);
  theme.sync_with_system();
}

}  // namespace kr::studio
