// The window host's decisions that need no window: the appearance table, the
// desktop theme's watch and the pixels per point.

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <SDL_keycode.h>

#include "studio/host/appearance_theme.hpp"
#include "studio/host/desktop_theme_watch.hpp"
#include "studio/host/window_host.hpp"

namespace kr::studio {
namespace {

using ui::ThemeMode;
using ui::ThemePreference;

TEST(AppearanceTheme, Table) {
  struct Row {
    app::Appearance appearance;
    const ui::Palette& dark;
    const ui::Palette& light;
    ThemePreference preference;
  };
  const Row rows[] = {
      {app::Appearance::Kestrova, ui::kestrova_dark_palette(), ui::kestrova_light_palette(), ThemePreference::Dark},
      {app::Appearance::KestrovaLight, ui::kestrova_dark_palette(), ui::kestrova_light_palette(), ThemePreference::Light},
      {app::Appearance::System, ui::kestrova_dark_palette(), ui::kestrova_light_palette(), ThemePreference::System},
      {app::Appearance::Light, ui::standard_dark_palette(), ui::standard_light_palette(), ThemePreference::Light},
      {app::Appearance::Dark, ui::standard_dark_palette(), ui::standard_light_palette(), ThemePreference::Dark},
      {app::Appearance::OsakaJade, ui::osaka_jade_palette(), ui::standard_light_palette(), ThemePreference::Dark},
  };
  for (const Row& row : rows) {
    const AppearanceTheme theme = appearance_theme(row.appearance);
    EXPECT_EQ(theme.dark, &row.dark) << app::appearance_name(row.appearance);
    EXPECT_EQ(theme.light, &row.light) << app::appearance_name(row.appearance);
    EXPECT_EQ(theme.preference, row.preference) << app::appearance_name(row.appearance);
  }
}

TEST(AppearanceTheme, OsakaJadeStaysDarkUnderALightDesktop) {
  ui::ThemeState theme;
  theme.set_system_mode(ThemeMode::Light);
  set_appearance(app::Appearance::OsakaJade, theme);
  EXPECT_EQ(theme.current(), ui::osaka_jade_palette());
}

TEST(AppearanceTheme, SystemFollowsASwitchOfTheDesktop) {
  ui::ThemeState theme;
  theme.set_system_mode(ThemeMode::Dark);
  set_appearance(app::Appearance::System, theme);
  EXPECT_EQ(theme.current(), ui::kestrova_dark_palette());
  theme.set_system_mode(ThemeMode::Light);
  EXPECT_TRUE(theme.sync_with_system());
  EXPECT_EQ(theme.current(), ui::kestrova_light_palette());

  set_appearance(app::Appearance::Kestrova, theme);
  EXPECT_EQ(theme.current(), ui::kestrova_dark_palette());
  set_appearance(app::Appearance::Light, theme);
  EXPECT_EQ(theme.current(), ui::standard_light_palette());
}

TEST(DesktopThemeWatch, FollowsTheDesktopAndWakesTheGui) {
  std::atomic<int> answers{0};
  std::atomic<int> wakes{0};
  // Dark, dark, then light from the third reading on.
  DesktopThemeWatch watch([&] { ++wakes; }, std::chrono::milliseconds(1), [&] {
    const int n = ++answers;
    return std::optional(n < 3 ? platform::DesktopColourScheme::Dark : platform::DesktopColourScheme::Light);
  });
  for (int i = 0; i < 2000 && watch.mode() != ThemeMode::Light; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(watch.mode(), ThemeMode::Light);
  EXPECT_EQ(wakes.load(), 2) << "once for the first answer, once for the switch";
}

TEST(WindowHost, PixelsPerPoint) {
  EXPECT_EQ(pixels_per_point_for(1.0), 1.0f);
  EXPECT_EQ(pixels_per_point_for(2.0), 2.0f);
  EXPECT_EQ(pixels_per_point_for(0.0), 1.0f);
  EXPECT_EQ(pixels_per_point_for(std::nan("")), 1.0f);
}

TEST(WindowHost, KeyDownsBecomeThePressesTheShortcutsName) {
  struct Case {
    std::int32_t keycode;
    std::uint16_t modifiers;
    std::optional<app::KeyPress> press;
  };
  const Case cases[] = {
      {SDLK_s, KMOD_NONE, app::KeyPress{app::Key::S}},
      {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, app::KeyPress{app::Key::Z, true, true}},
      {SDLK_7, KMOD_RCTRL, app::KeyPress{app::Key::Digit7, true}},
      {SDLK_DOWN, KMOD_LALT, app::KeyPress{app::Key::Down, false, false, true}},
      {SDLK_KP_ENTER, KMOD_NONE, app::KeyPress{app::Key::Return}},
      {SDLK_PLUS, KMOD_CTRL, app::KeyPress{app::Key::Equals, true}},
      {SDLK_LEFTBRACKET, KMOD_NONE, app::KeyPress{app::Key::LeftBracket}},
      {SDLK_l, KMOD_LGUI, app::KeyPress{app::Key::L}},  // the Super key is no command key
      {SDLK_LCTRL, KMOD_LCTRL, std::nullopt},
      {SDLK_F5, KMOD_NONE, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(key_press_for(c.keycode, c.modifiers, false), c.press) << c.keycode;
  EXPECT_TRUE(key_press_for(SDLK_RIGHT, KMOD_NONE, true)->repeat);
}

}  // namespace
}  // namespace kr::studio
