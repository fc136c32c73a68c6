#include "render/text/embedded_fonts.hpp"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "render/text/shaping.hpp"

namespace kr::render {
namespace {

constexpr FontChoice kFamilies[] = {FontChoice::SansSerif, FontChoice::Serif, FontChoice::Mono,
                                    FontChoice::Heavy};

TEST(EmbeddedFonts, EveryFamilyHasItsThreeSubsetsAndTheKeySymbols) {
  const char* names[] = {"Inter", "Source Serif 4", "JetBrains Mono", "Montserrat"};
  for (FontChoice family : kFamilies) {
    SCOPED_TRACE(static_cast<int>(family));
    const auto faces = embedded_faces(family);
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_EQ(faces.data(), embedded_faces(family).data()) << "built once";
    EXPECT_NE(faces[0]->family_name().find(names[static_cast<int>(family)]), std::string::npos)
        << faces[0]->family_name();
    EXPECT_TRUE(faces[0]->covers(U'A'));
    EXPECT_TRUE(faces[0]->covers(U'é'));
    EXPECT_FALSE(faces[0]->covers(U'Ж'));
    EXPECT_TRUE(faces[1]->covers(U'Ł'));
    EXPECT_TRUE(faces[2]->covers(U'Ж'));
    for (char32_t key : {U'⌘', U'⇧', U'⌥', U'⎋', U'␣', U'⌫', U'↵'})
      EXPECT_TRUE(faces[3]->covers(key)) << static_cast<unsigned>(key);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(faces[k]->covers(U'⌘'));
    EXPECT_FALSE(faces[3]->covers(U'A')) << "the key-symbol face holds the key symbols only";
    EXPECT_EQ(faces[3], embedded_faces(FontChoice::SansSerif)[3]) << "one shared key-symbol face";
    for (const FontFace* face : faces) {
      EXPECT_TRUE(face->has_outlines());
      // Decoded from WOFF2 into a plain OpenType file that a GUI toolkit can load.
      ASSERT_GE(face->bytes().size(), 4u);
      EXPECT_NE(face->bytes()[0], 'w');
    }
  }
}

TEST(EmbeddedFonts, MetricsComeFromTheFontTables) {
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (FontChoice family : kFamilies) {
    for (const FontFace* face : embedded_faces(family)) {
      FT_Face ft;
      ASSERT_EQ(FT_New_Memory_Face(library, face->bytes().data(),
                                   static_cast<FT_Long>(face->bytes().size()), 0, &ft),
                0);
      const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      const auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
      ASSERT_TRUE(os2 && hhea);
      const bool typo = (os2->fsSelection & (1 << 7)) != 0;
      EXPECT_EQ(face->units_per_em(), ft->units_per_EM);
      EXPECT_EQ(face->ascender(), typo ? os2->sTypoAscender : hhea->Ascender);
      EXPECT_EQ(face->descender(), typo ? os2->sTypoDescender : hhea->Descender);
      EXPECT_LT(face->descender(), 0);
      FT_Done_Face(ft);
    }
  }
  FT_Done_FreeType(library);

  // The size is the height from descender to ascender, not the em size.
  const TextFont font = *TextFont::of(FontChoice::SansSerif, 40);
  const FontFace& p = font.primary();
  const float units = static_cast<float>(p.ascender() - p.descender());
  EXPECT_FLOAT_EQ(font.em_size(), 40.0f * static_cast<float>(p.units_per_em()) / units);
  EXPECT_FLOAT_EQ(line_metrics(font).height, 40.0f);
  EXPECT_FLOAT_EQ(line_metrics(font).descent, static_cast<float>(p.descender()) * 40.0f / units);
  EXPECT_FLOAT_EQ(font.ascent() - line_metrics(font).descent, 40.0f);
}

TEST(EmbeddedFonts, StyleNamesMapToFamilies) {
  const std::pair<const char*, FontChoice> cases[] = {
      {"sans-serif", FontChoice::SansSerif}, {"serif", FontChoice::Serif},
      {"mono", FontChoice::Mono},            {"monospace", FontChoice::Mono},
      {"heavy", FontChoice::Heavy},          {"Serif", FontChoice::SansSerif},
      {"", FontChoice::SansSerif},           {"cursive", FontChoice::SansSerif},
  };
  for (const auto& [name, family] : cases) EXPECT_EQ(font_choice_for_name(name), family) << name;
}

TEST(EmbeddedFonts, LicencesTravelWithTheFonts) {
  const auto licenses = embedded_font_licenses();
  ASSERT_EQ(licenses.size(), 4u);
  for (const FontLicense& license : licenses) {
    EXPECT_NE(license.text.find("SIL Open Font License"), std::string_view::npos) << license.family;
  }
}

}  // namespace
}  // namespace kr::render
