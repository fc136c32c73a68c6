#include "studio/host/fonts.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "ui/testing/headless_imgui.hpp"

namespace kr::studio {
namespace {

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(Fonts, FallbacksAreMergedIntoBothFonts) {
  ui::testing::HeadlessImGui gui;
  FontOptions options;
  options.pixels_per_point = 2;
  const InstalledFonts fonts = install_fonts(*ImGui::GetIO().Fonts, options);
  ASSERT_TRUE(fonts.proportional);
  ASSERT_TRUE(fonts.monospace);
  EXPECT_NE(fonts.proportional, fonts.monospace);
  EXPECT_TRUE(has(fonts.faces, "Hack"));
  EXPECT_TRUE(has(fonts.faces, "symbols"));
  // The test machine has Noto's Devanagari and CJK faces.
  EXPECT_TRUE(has(fonts.faces, "script-\u0928"));
  EXPECT_TRUE(has(fonts.faces, "script-\u4F60"));
  for (ImFont* font : {fonts.proportional, fonts.monospace}) {
    EXPECT_FLOAT_EQ(font->FontSize, 30.0f) << "15 points at 2 pixels a point";
    for (ImWchar c : {ImWchar(u'A'), ImWchar(u'\u2699'), ImWchar(u'\u0928'), ImWchar(u'\u4F60'), ImWchar(u'\u3053'),
                      ImWchar(u'\uC548')})
      EXPECT_TRUE(font->FindGlyphNoFallback(c)) << std::hex << c;
  }
  EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 0.5f);
  EXPECT_EQ(ImGui::GetIO().FontDefault, fonts.proportional);
  EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
}

// The signs of the timeline's labels and the transport's buttons, which the
// symbol face chosen by the gear lacks in part, are found in both fonts, with
// or without the script faces.
TEST(Fonts, DrawnSignsHaveGlyphsInBothFonts) {
  for (const bool script_faces : {true, false}) {
    ui::testing::HeadlessImGui gui;
    FontOptions options;
    options.script_faces = script_faces;
    const InstalledFonts fonts = install_fonts(*ImGui::GetIO().Fonts, options);
    for (ImFont* font : {fonts.proportional, fonts.monospace}) {
      for (ImWchar c : {u'\u2702', u'\u23F1', u'\u2325', u'\u2191', u'\u2193', u'\u00D7', u'\u00B7', u'\u2014',
                        u'\u2026', u'\u23EE', u'\u23ED', u'\u2318', u'\u21E7'}) {
        EXPECT_TRUE(font->FindGlyphNoFallback(c)) << std::hex << c << (font == fonts.monospace ? " mono" : " sans");
      }
    }
  }
}

TEST(Fonts, WithoutScriptFaces) {
  ui::testing::HeadlessImGui gui;
  FontOptions options;
  options.script_faces = false;
  const InstalledFonts fonts = install_fonts(*ImGui::GetIO().Fonts, options);
  EXPECT_FALSE(std::any_of(fonts.faces.begin(), fonts.faces.end(),
                           [](const std::string& name) { return name.starts_with("script-"); }));
  EXPECT_FALSE(fonts.proportional->FindGlyphNoFallback(u'\u4F60'));
  EXPECT_TRUE(fonts.proportional->FindGlyphNoFallback(u'\u2699'));
}

}  // namespace
}  // namespace kr::studio
