#include "ui/theme.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ui/testing/headless_imgui.hpp"
#include "ui/theme_style.hpp"

namespace kr::ui {
namespace {

std::string hex(Rgba8 c) {
  char text[9];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  return text;
}

// The palettes in the golden file's form.
std::string palettes_text() {
  const Palette* palettes[] = {&kestrova_dark_palette(), &kestrova_light_palette(), &standard_dark_palette(),
                               &standard_light_palette(), &osaka_jade_palette()};
  std::string text =
      "# The five palettes: one row per palette entry (0 to 32), RGBA in hex, then the dark flags.\n"
      "# entry kestrova-dark kestrova-light standard-dark standard-light osaka-jade\n";
  for (std::size_t entry = 0; entry < kPaletteSize; ++entry) {
    text += std::to_string(entry);
    for (const Palette* p : palettes) text += " " + hex((*p)[entry]);
    text += "\n";
  }
  text += "dark";
  for (const Palette* p : palettes) text += p->dark ? " yes" : " no";
  return text + "\n";
}

TEST(Palettes, MatchTheGolden) {
  const std::string path = std::string(KR_SOURCE_DIR).append("/tests/fixtures/ui/palettes.txt");
  if (std::getenv("KR_WRITE_GOLDEN")) std::ofstream(path) << palettes_text();
  std::ifstream file(path);
  ASSERT_TRUE(file) << path;
  std::stringstream golden;
  golden << file.rdbuf();
  EXPECT_EQ(palettes_text(), golden.str());
}

TEST(Theme, EffectiveMode) {
  using enum ThemePreference;
  struct Case {
    ThemePreference preference;
    std::optional<ThemeMode> system;
    ThemeMode expected;
  };
  const Case cases[] = {
      {Dark, ThemeMode::Light, ThemeMode::Dark},   {Light, ThemeMode::Dark, ThemeMode::Light},
      {System, ThemeMode::Light, ThemeMode::Light}, {System, ThemeMode::Dark, ThemeMode::Dark},
      {System, std::nullopt, ThemeMode::Dark},     {Light, std::nullopt, ThemeMode::Light},
  };
  for (const Case& c : cases) EXPECT_EQ(effective_theme_mode(c.preference, c.system), c.expected);
}

TEST(Theme, StartsWithKestrovaDark) {
  ThemeState state;
  EXPECT_EQ(state.current(), kestrova_dark_palette());
  EXPECT_FALSE(state.sync_with_system());
  EXPECT_EQ(state.colour(kAccent), (Rgba8{0xff, 0x8a, 0x5c, 0xff}));
}

TEST(Theme, DarkPreferenceKeepsItsPaletteUnderALightDesktop) {
  ThemeState state;
  state.set_system_mode(ThemeMode::Light);
  state.set_palettes(osaka_jade_palette(), standard_light_palette(), ThemePreference::Dark);
  EXPECT_TRUE(state.sync_with_system());
  EXPECT_EQ(state.current(), osaka_jade_palette());
  EXPECT_FALSE(state.sync_with_system());
}

TEST(Theme, SystemPreferenceFollowsTheDesktop) {
  ThemeState state;
  state.set_palettes(kestrova_dark_palette(), kestrova_light_palette(), ThemePreference::System);
  state.set_system_mode(ThemeMode::Dark);
  EXPECT_FALSE(state.sync_with_system());
  state.set_system_mode(ThemeMode::Light);
  EXPECT_EQ(state.current(), kestrova_dark_palette()) << "changes wait for the next sync";
  EXPECT_TRUE(state.sync_with_system());
  EXPECT_EQ(state.current(), kestrova_light_palette());
  state.set_system_mode(std::nullopt);
  EXPECT_TRUE(state.sync_with_system());
  EXPECT_EQ(state.current(), kestrova_dark_palette());

  // A fixed preference ignores the desktop.
  state.set_palettes(kestrova_dark_palette(), kestrova_light_palette(), ThemePreference::Dark);
  state.set_system_mode(ThemeMode::Light);
  EXPECT_FALSE(state.sync_with_system());
  EXPECT_EQ(state.current(), kestrova_dark_palette());
}

TEST(Theme, ClearColour) {
  const auto full = clear_colour(kestrova_dark_palette(), true);
  EXPECT_FLOAT_EQ(full[0], 0x15 / 255.0f);
  EXPECT_FLOAT_EQ(full[1], 0x16 / 255.0f);
  EXPECT_FLOAT_EQ(full[2], 0x1e / 255.0f);
  EXPECT_FLOAT_EQ(full[3], 1.0f);
  const auto light = clear_colour(kestrova_light_palette(), true);
  EXPECT_FLOAT_EQ(light[0], 0xec / 255.0f);
  EXPECT_FLOAT_EQ(light[3], 1.0f);
  const std::array<float, 4> transparent{0, 0, 0, 0};
  EXPECT_EQ(clear_colour(kestrova_dark_palette(), false), transparent);
  EXPECT_EQ(clear_colour(kestrova_light_palette(), false), transparent);
}

TEST(Theme, ApplyInstallsTheStyleInTheCurrentContext) {
  testing::HeadlessImGui gui;
  ThemeState state;
  state.set_palettes(kestrova_dark_palette(), standard_light_palette(), ThemePreference::Light);
  state.apply_theme();
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.WindowRounding, 14.0f);
  EXPECT_EQ(style.PopupRounding, 8.0f);
  EXPECT_EQ(style.FrameRounding, 7.0f);
  const ImVec4 text = style.Colors[ImGuiCol_Text];
  EXPECT_FLOAT_EQ(text.x, 0x07 / 255.0f);
  EXPECT_FLOAT_EQ(text.y, 0x36 / 255.0f);
  EXPECT_FLOAT_EQ(text.z, 0x42 / 255.0f);
  const ImVec4 background = style.Colors[ImGuiCol_WindowBg];
  EXPECT_FLOAT_EQ(background.x, 0xee / 255.0f);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_CheckMark]),
            to_imgui_u32(standard_light_palette()[kAccent]));
}

TEST(Theme, Shadows) {
  EXPECT_EQ(window_shadow(kestrova_dark_palette()), (Shadow{8, 32, 0, {0, 0, 0, 120}}));
  EXPECT_EQ(window_shadow(kestrova_light_palette()), (Shadow{8, 32, 0, {0, 0, 0, 50}}));
  EXPECT_EQ(menu_shadow(osaka_jade_palette()), (Shadow{4, 14, 0, {0, 0, 0, 90}}));
  EXPECT_EQ(menu_shadow(standard_light_palette()), (Shadow{4, 14, 0, {0, 0, 0, 40}}));

  testing::HeadlessImGui gui;
  ImDrawData* data = gui.frame([] {
    paint_shadow(ImGui::GetWindowDrawList(), ImVec2(100, 100), ImVec2(300, 200), 14.0f,
                 window_shadow(kestrova_dark_palette()));
  });
  ASSERT_EQ(data->CmdListsCount, 1);
  // The outermost ring reaches blur/2 beyond the rectangle, moved down.
  float max_y = 0;
  for (const ImDrawVert& v : data->CmdLists[0]->VtxBuffer) max_y = std::max(max_y, v.pos.y);
  EXPECT_NEAR(max_y, 200 + 16 + 8, 0.5);
}

}  // namespace
}  // namespace kr::ui
