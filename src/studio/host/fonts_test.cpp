#include "studio/host/fonts.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files.hpp"

#include <gtest/gtest.h>

#include "ui/testing/headless_imgui.hpp"

namespace kr::studio {
namespace {

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(Fonts, FallbacksAreMergedIntoEveryTextStyle) {
  ui::testing::HeadlessImGui gui;
  FontOptions options;
  options.pixels_per_point = 2;
  const InstalledFonts fonts = install_fonts(*ImGui::GetIO().Fonts, options);
  ASSERT_TRUE(fonts.proportional);
  ASSERT_TRUE(fonts.monospace);
  EXPECT_NE(fonts.proportional, fonts.monospace);
  EXPECT_TRUE(has(fonts.faces, "Hack"));
  EXPECT_TRUE(has(fonts.faces, "symbols"));
  // The section titles' bold face is a font of its own.
  EXPECT_TRUE(has(fonts.faces, "sans-bold"));
  ASSERT_TRUE(fonts.bold);
  EXPECT_NE(fonts.bold, fonts.proportional);
  EXPECT_TRUE(fonts.bold->FindGlyphNoFallback(u'A'));
  // The test machine has Noto's Devanagari and CJK faces.
  EXPECT_TRUE(has(fonts.faces, "script-\u0928"));
  EXPECT_TRUE(has(fonts.faces, "script-\u4F60"));
  // The text styles at 2 pixels a point: body 14, small 11.5, heading 18,
  // monospace 13, and the bold face at the body and heading sizes.
  const std::pair<ImFont*, float> sizes[] = {{fonts.proportional, 28}, {fonts.small, 23}, {fonts.heading, 36},
                                             {fonts.monospace, 26},    {fonts.bold, 28},  {fonts.bold_heading, 36}};
  for (const auto& [font, pixels] : sizes) {
    ASSERT_TRUE(font);
    EXPECT_FLOAT_EQ(font->FontSize, pixels) << font->GetDebugName();
  }
  EXPECT_NE(fonts.bold_heading, fonts.heading);
  const ImFontGlyph* body_glyph = fonts.proportional->FindGlyphNoFallback(u'\u4F60');
  const ImFontGlyph* heading_glyph = fonts.heading->FindGlyphNoFallback(u'\u4F60');
  ASSERT_TRUE(body_glyph && heading_glyph);
  EXPECT_FLOAT_EQ(heading_glyph->U0, body_glyph->U0);
  EXPECT_NEAR(heading_glyph->AdvanceX, body_glyph->AdvanceX * 18 / 14, 0.01);
  // The script faces are rasterised for the body text alone; the other
  // styles borrow its glyphs, scaled.
  for (ImFont* font : {fonts.proportional, fonts.small, fonts.heading, fonts.bold, fonts.monospace}) {
    for (ImWchar c : {ImWchar(u'A'), ImWchar(u'\u2699'), ImWchar(u'\u0928'), ImWchar(u'\u4F60'), ImWchar(u'\u3053'),
                      ImWchar(u'\uC548')})
      EXPECT_TRUE(font->FindGlyphNoFallback(c)) << std::hex << c;
  }
  EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 0.5f);
  EXPECT_EQ(ImGui::GetIO().FontDefault, fonts.proportional);
  EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
}

// The signs of the timeline's labels and the transport's buttons, which the
// symbol face chosen by the gear lacks in part, are found in every font, with
// or without the script faces.
TEST(Fonts, DrawnSignsHaveGlyphsInEveryFont) {
  for (const bool script_faces : {true, false}) {
    ui::testing::HeadlessImGui gui;
    FontOptions options;
    options.script_faces = script_faces;
    const InstalledFonts fonts = install_fonts(*ImGui::GetIO().Fonts, options);
    for (ImFont* font : {fonts.proportional, fonts.small, fonts.heading, fonts.bold, fonts.monospace}) {
      for (ImWchar c : {u'\u2702', u'\u23F1', u'\u2325', u'\u2191', u'\u2193', u'\u00D7', u'\u00B7', u'\u2014',
                        u'\u2026', u'\u23EE', u'\u23ED', u'\u2318', u'\u21E7'}) {
        EXPECT_TRUE(font->FindGlyphNoFallback(c)) << std::hex << c << " " << font->GetDebugName();
      }
    }
  }
}

// The bytes of the string literals in C++ source `text` (comments skipped,
// escapes such as \xE2 decoded), one string per literal.
std::vector<std::string> string_literals(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i);
      if (i != std::string_view::npos) i += 2;
    } else if (text[i] == '\'') {
      // A character literal, which may hold an escaped quote.
      i = text.find('\'', i + (i + 1 < text.size() && text[i + 1] == '\\' ? 3 : 2));
      if (i != std::string_view::npos) ++i;
    } else if (text[i] == '"') {
      std::string bytes;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\') {
          bytes += text[i];
        } else if (text[++i] == 'x') {
          std::size_t end = i + 1;
          while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
          bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, end - i - 1)), nullptr, 16));
          i = end - 1;
        } else {
          bytes += text[i];
        }
      }
      out.push_back(std::move(bytes));
      if (i < text.size()) ++i;
    } else {
      ++i;
    }
  }
  return out;
}

// The code points beyond ASCII of UTF-8 `bytes`.
std::vector<char32_t> wide_code_points(std::string_view bytes) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + k < bytes.size(); ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
    if (c >= 0x80) out.push_back(c);
    i += length;
  }
  return out;
}

// Every sign beyond ASCII in the texts of the application, the widgets and
// the drawing code (their sources, tests aside) and in the shortcuts' key
// names, each with a file it is in, is drawn from the fonts: no label shows
// the missing-glyph box.
TEST(Fonts, EverySignOfTheProgramsTextsHasAGlyph) {
  namespace fs = std::filesystem;
  std::map<char32_t, std::string> signs;
  for (const char* folder : {"src/app", "src/ui", "src/studio"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(KR_SOURCE_DIR) / folder)) {
      const std::string name = entry.path().filename().string();
      const bool source = name.ends_with(".cpp") || name.ends_with(".hpp");
      if (!source || name.ends_with("_test.cpp") || name.find("test_support") != std::string::npos ||
          entry.path().string().find("/testing/") != std::string::npos)
        continue;
      const auto text = core::read_file(entry.path());
      ASSERT_TRUE(text.has_value()) << entry.path();
      for (const std::string& literal : string_literals(*text))
        for (const char32_t c : wide_code_points(literal)) signs.emplace(c, name);
    }
  }
  // The shortcuts' key names, which the texts take from the platform's table.
  const fs::path key_names = fs::path(KR_SOURCE_DIR) / "src/platform/key_names.cpp";
  const auto table = core::read_file(key_names);
  ASSERT_TRUE(table.has_value()) << key_names;
  for (const std::string& literal : string_literals(*table))
    for (const char32_t c : wide_code_points(literal)) signs.emplace(c, "key_names.cpp");
  ASSERT_TRUE(signs.contains(U'\u2191')) << "the arrow of the shortcut texts";
  ASSERT_TRUE(signs.contains(U'\u23EE')) << "the transport's previous-cut sign";
  ui::testing::HeadlessImGui gui;
  const InstalledFonts fonts = install_fonts(*ImGui::GetIO().Fonts, FontOptions{});
  for (const auto& [c, file] : signs) {
    for (ImFont* font : {fonts.proportional, fonts.small, fonts.heading, fonts.bold, fonts.bold_heading}) {
      EXPECT_TRUE(c <= 0xFFFF && font->FindGlyphNoFallback(static_cast<ImWchar>(c)))
          << "U+" << std::hex << static_cast<std::uint32_t>(c) << " of " << file << " in " << font->GetDebugName();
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

// The alpha of the atlas's pixels under `glyph`, row by row.
std::vector<unsigned char> glyph_pixels(ImFontAtlas& atlas, const ImFontGlyph& glyph) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  const int x0 = static_cast<int>(glyph.U0 * width + 0.5f), x1 = static_cast<int>(glyph.U1 * width + 0.5f);
  const int y0 = static_cast<int>(glyph.V0 * height + 0.5f), y1 = static_cast<int>(glyph.V1 * height + 0.5f);
  std::vector<unsigned char> out;
  for (int y = y0; y < y1; ++y) out.insert(out.end(), pixels + y * width + x0, pixels + y * width + x1);
  return out;
}

// The first frame's set (each style's own face) lays out and draws Latin,
// Greek and Cyrillic text exactly as the full set does, glyph for glyph;
// the faces merged in for other glyphs come with the full set only.
TEST(Fonts, TheFirstSetDrawsTheStylesOwnLettersAsTheFullSetDoes) {
  FontOptions options;
  options.pixels_per_point = 1.5f;
  options.script_faces = false;
  ImFontAtlas first_atlas, full_atlas;
  FontOptions first_options = options;
  first_options.own_faces_only = true;
  const InstalledFonts first = build_fonts(first_atlas, first_options);
  const InstalledFonts full = build_fonts(full_atlas, options);
  EXPECT_EQ(first.faces, (std::vector<std::string>{"sans", "Hack", "sans-bold"}));
  EXPECT_TRUE(has(full.faces, "symbols"));
  EXPECT_EQ(first_atlas.Fonts.Size, full_atlas.Fonts.Size);
  const std::pair<ImFont*, ImFont*> styles[] = {{first.proportional, full.proportional}, {first.small, full.small},
                                                {first.heading, full.heading},           {first.bold, full.bold},
                                                {first.bold_heading, full.bold_heading}, {first.monospace, full.monospace}};
  for (const auto& [a, b] : styles) {
    ASSERT_TRUE(a && b);
    EXPECT_FLOAT_EQ(a->FontSize, b->FontSize);
    EXPECT_FLOAT_EQ(a->Ascent, b->Ascent);
    for (const char32_t c : std::u32string(U"Aag0,.?\u00E9\u00DF\u0131\u03A9\u0416")) {
      const ImFontGlyph* ga = a->FindGlyphNoFallback(static_cast<ImWchar>(c));
      const ImFontGlyph* gb = b->FindGlyphNoFallback(static_cast<ImWchar>(c));
      if (gb == nullptr) continue;
      ASSERT_TRUE(ga) << std::hex << static_cast<std::uint32_t>(c) << " in " << a->GetDebugName();
      EXPECT_EQ((std::array<float, 5>{ga->X0, ga->Y0, ga->X1, ga->Y1, ga->AdvanceX}),
                (std::array<float, 5>{gb->X0, gb->Y0, gb->X1, gb->Y1, gb->AdvanceX}))
          << std::hex << static_cast<std::uint32_t>(c) << " in " << a->GetDebugName();
      EXPECT_EQ(glyph_pixels(first_atlas, *ga), glyph_pixels(full_atlas, *gb))
          << std::hex << static_cast<std::uint32_t>(c) << " in " << a->GetDebugName();
    }
  }
  EXPECT_FALSE(first.proportional->FindGlyphNoFallback(u'\u2699'));
  EXPECT_TRUE(full.proportional->FindGlyphNoFallback(u'\u2699'));
}

}  // namespace
}  // namespace kr::studio
