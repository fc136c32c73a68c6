#include "render/text/font_library.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/testing/temp_folder.hpp"
#include "render/text/text_test_support.hpp"

namespace kr::render {
namespace {

using testing::fixture_font_files;
using testing::kNotoDir;

// A database over `files` only, with a library of its own.
class Fonts {
 public:
  explicit Fonts(const std::vector<std::string>& files,
                 const std::vector<std::string>& dirs = {testing::kNotoDir, testing::kNotoCjkDir})
      : folder_("kr-fontlib") {
    auto db = FontDatabase::load(testing::write_font_config(folder_.path(), files, dirs));
    if (!db) ADD_FAILURE() << db.error().text();
    db_ = std::move(*db);
    library_ = std::make_unique<FontLibrary>([this]() -> const FontDatabase& { return *db_; });
  }
  ~Fonts() { library_.reset(); }

  const std::filesystem::path& folder() const { return folder_.path(); }
  const FontDatabase& db() const { return *db_; }
  FontLibrary& library() { return *library_; }

  std::string path_of(const FontFace* face) {
    for (FontId id = 0; id < db_->size(); ++id)
      if (face && library_->database_face_for(id, U' ') == face) return db_->source(id)->path;
    return {};
  }

 private:
  kr::test::TempFolder folder_;
  std::unique_ptr<FontDatabase> db_;
  std::unique_ptr<FontLibrary> library_;
};

TEST(FontLibrary, FallbackPrefersTheListedFamiliesAtBoldWeight) {
  Fonts fonts(fixture_font_files());
  struct Case {
    char32_t c;
    const char* family;
    const char* file;
  };
  const Case cases[] = {
      {U'न', "Noto Sans Devanagari", "NotoSansDevanagari-Bold.ttf"},
      {U'م', "Noto Sans Arabic", "NotoSansArabic-Bold.ttf"},
      {U'你', "Noto Sans CJK SC", "NotoSansCJK-Bold.ttc"},
      {U'こ', "Noto Sans CJK SC", "NotoSansCJK-Bold.ttc"},
      {U'안', "Noto Sans CJK SC", "NotoSansCJK-Bold.ttc"},
      // No listed family covers Hebrew: the first covering face in database order.
      {U'ש', "Noto Sans Hebrew", "NotoSansHebrew-Bold.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    const FontFace* face = fonts.library().fallback_font_for(c.c);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->family_name(), c.family);
    EXPECT_TRUE(fonts.path_of(face).ends_with(c.file)) << fonts.path_of(face);
  }
}

TEST(FontLibrary, AnswersAreSearchedOnceAndRememberedEvenWhenNone) {
  Fonts fonts(fixture_font_files());
  FontLibrary& lib = fonts.library();
  const FontFace* first = lib.fallback_font_for(U'न');
  ASSERT_NE(first, nullptr);
  const auto after_first = lib.stats();
  EXPECT_EQ(after_first.fallback_searches, 1u);
  EXPECT_EQ(lib.fallback_font_for(U'न'), first);
  // Another Devanagari letter searches again but parses and maps nothing new.
  EXPECT_EQ(lib.fallback_font_for(U'म'), first);
  EXPECT_EQ(lib.stats().fallback_searches, 2u);
  EXPECT_EQ(lib.stats().face_parses, after_first.face_parses);
  EXPECT_EQ(lib.stats().file_maps, after_first.file_maps);

  // Only the colour emoji face holds U+1F600, and a face without outlines
  // never wins: the answer is none, remembered as such.
  EXPECT_EQ(lib.fallback_font_for(U'😀'), nullptr);
  const auto after_none = lib.stats();
  EXPECT_EQ(lib.fallback_font_for(U'😀'), nullptr);
  EXPECT_EQ(lib.stats().fallback_searches, after_none.fallback_searches);
  // A private-use character nothing covers.
  EXPECT_EQ(lib.fallback_font_for(0xF8FF), nullptr);
  EXPECT_EQ(lib.fallback_font_for(0xF8FF), nullptr);
  EXPECT_EQ(lib.stats().fallback_searches, after_none.fallback_searches + 1);
}

TEST(FontLibrary, WithoutListedFamiliesTheFirstCoveringFaceAnswers) {
  Fonts fonts({kNotoDir + "NotoSerifDevanagari-Bold.ttf", kNotoDir + "NotoSansHebrew-Bold.ttf"});
  const FontFace* face = fonts.library().fallback_font_for(U'न');
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->family_name(), "Noto Serif Devanagari");
}

TEST(FontLibrary, DatabaseFaceForChecksCoverageAndKnownIdentifiers) {
  Fonts fonts({kNotoDir + "NotoSansHebrew-Bold.ttf", kNotoDir + "NotoColorEmoji.ttf"});
  ASSERT_EQ(fonts.db().size(), 2u);
  const std::optional<FontId> hebrew = fonts.db().best_face("noto sans hebrew", 700);
  ASSERT_TRUE(hebrew);
  EXPECT_NE(fonts.library().database_face_for(*hebrew, U'ש'), nullptr);
  EXPECT_EQ(fonts.library().database_face_for(*hebrew, U'你'), nullptr);
  EXPECT_EQ(fonts.library().database_face_for(17, U'ש'), nullptr);
  EXPECT_FALSE(fonts.db().source(17));
  EXPECT_FALSE(fonts.db().best_face("Noto Color Emoji", 700)) << "no outlines";
  EXPECT_FALSE(fonts.db().best_face("Nonexistent Sans", 700));
  EXPECT_EQ(fonts.db().faces_covering(U'😀').size(), 0u) << "no outlines";
}

TEST(FontLibrary, AFaceThatFailsToParseIsTriedOnce) {
  // A private folder with one good font; once the database knows it, the file
  // is replaced by bytes that are no font.
  const kr::test::TempFolder folder("kr-badfont");
  const auto fonts_dir = folder / "fonts";
  std::filesystem::create_directories(fonts_dir);
  const auto font = fonts_dir / "Broken.ttf";
  std::filesystem::copy_file(kNotoDir + "NotoSansHebrew-Bold.ttf", font);
  {
    Fonts fonts({font.string()}, {fonts_dir.string()});
    ASSERT_EQ(fonts.db().size(), 1u);
    const auto garbage = fonts_dir / "garbage";
    std::ofstream(garbage) << std::string(4096, 'x');
    std::filesystem::rename(garbage, font);

    FontLibrary& lib = fonts.library();
    EXPECT_EQ(lib.database_face_for(0, U'ש'), nullptr);
    EXPECT_EQ(lib.stats().face_parses, 1u);
    EXPECT_EQ(lib.database_face_for(0, U'ש'), nullptr);
    EXPECT_EQ(lib.fallback_font_for(U'ש'), nullptr);
    EXPECT_EQ(lib.stats().face_parses, 1u);
    EXPECT_EQ(lib.stats().file_maps, 1u);
  }
}

TEST(FontLibrary, AMissingFileIsNotRemembered) {
  const kr::test::TempFolder folder("kr-gonefont");
  const auto fonts_dir = folder / "fonts";
  std::filesystem::create_directories(fonts_dir);
  const auto font = fonts_dir / "Gone.ttf";
  std::filesystem::copy_file(kNotoDir + "NotoSansHebrew-Bold.ttf", font);
  {
    Fonts fonts({font.string()}, {fonts_dir.string()});
    ASSERT_EQ(fonts.db().size(), 1u);
    std::filesystem::rename(font, fonts_dir / "elsewhere");
    EXPECT_EQ(fonts.library().database_face_for(0, U'ש'), nullptr);
    EXPECT_EQ(fonts.library().stats().face_parses, 0u);
    // Back again, the face parses.
    std::filesystem::rename(fonts_dir / "elsewhere", font);
    EXPECT_NE(fonts.library().database_face_for(0, U'ש'), nullptr);
  }
}

TEST(FontLibrary, TheProcessDatabaseReadsTheFixtureConfiguration) {
  // FONTCONFIG_FILE points at the fixture (text_fixture_test.cpp).
  EXPECT_EQ(system_font_db().size(), Fonts(fixture_font_files()).db().size());
  const FontFace* face = fallback_font_for(U'你');
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->family_name(), "Noto Sans CJK SC");
}

}  // namespace
}  // namespace kr::render
