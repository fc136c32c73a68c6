#include "library/music/music_credit.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

TEST(MusicCredit, SideFileNames) {
  EXPECT_EQ(credit_side_file_name("calm/Morning.Walk.mp3"), "Morning.Walk.credit.json");
  EXPECT_EQ(credit_side_file_name("song"), "song.credit.json");
  EXPECT_EQ(credit_side_file_name("jamendo_12.mp3"), "jamendo_12.credit.json");
  EXPECT_EQ(credit_side_file_name("folder/"), ".credit.json");
}

TEST(MusicCredit, WritesTheFourMembersAndReadsThemBack) {
  test::TempFolder folder;
  const Credit credit{.title = "Night \"Drive\"", .artist = "Léa", .licenseUrl = "https://x/licenses/by/4.0/"};
  ASSERT_TRUE(write_track_credit(folder.path(), "calm/Night.mp3", credit));
  auto text = core::read_file(folder / "Night.credit.json");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "{\n"
            "  \"title\": \"Night \\\"Drive\\\"\",\n"
            "  \"artist\": \"Léa\",\n"
            "  \"url\": null,\n"
            "  \"licenseUrl\": \"https://x/licenses/by/4.0/\"\n"
            "}");
  EXPECT_EQ(read_track_credit(folder.path(), "Night.mp3"), credit);
  EXPECT_EQ(read_track_credit(folder.path(), "other/Night.wav"), credit) << "only the stem of the last part counts";
  EXPECT_FALSE(read_track_credit(folder.path(), "Day.mp3"));
}

TEST(MusicCredit, ReadingSideFiles) {
  struct Case {
    std::string text;
    std::optional<Credit> credit;
  };
  const Credit both{.title = "T", .artist = "A", .url = "u", .licenseUrl = "l"};
  const Credit bare{.title = "T", .artist = "A"};
  const Case cases[] = {
      {R"( {"licenseUrl":"l","url":"u","artist":"A","title":"T"} )", both},
      {"\t\r\n{\"title\":\"T\",\"artist\":\"A\",\"extra\":[{\"x\":1}],\"url\":null}\n", bare},
      {R"({"title":"T","artist":"A"})", bare},
      {R"({"title":"T"})", std::nullopt},
      {R"({"title":"T","artist":7})", std::nullopt},
      {R"({"title":"T","artist":"A",})", std::nullopt},
      {R"({"title":"T","artist":"A"} x)", std::nullopt},
      {R"({"title":"T","artist":"A"}{})", std::nullopt},
      {R"({"title":"T","artist":"A","title":"U"})", std::nullopt},
      {R"({"title":"T","artist":"A","url":3})", std::nullopt},
      {"", std::nullopt},
      {"[]", std::nullopt},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    write_text(folder / "song.credit.json", c.text);
    EXPECT_EQ(read_track_credit(folder.path(), "song.mp3"), c.credit) << c.text;
  }
  fs::remove(folder / "song.credit.json");
  fs::create_directory(folder / "song.credit.json");
  EXPECT_FALSE(read_track_credit(folder.path(), "song.mp3")) << "a folder in the side file's place";
}

TEST(MusicCredit, LicenceNames) {
  struct Case {
    std::string url;
    std::optional<std::string> code, label;
  };
  const Case cases[] = {
      {"https://creativecommons.org/licenses/by-nc-sa/3.0/", "by-nc-sa", "CC BY-NC-SA 3.0"},
      {"https://creativecommons.org/licenses/BY/4.0", "by", "CC BY 4.0"},
      {"http://creativecommons.org/licenses/by", "by", "CC BY"},
      {"http://creativecommons.org/licenses/by/", "by", "CC BY "},
      {"https://creativecommons.org/licenses/", std::nullopt, "CC "},
      {"https://example.org/licenses/by-nd/2.5/", std::nullopt, "CC BY-ND 2.5"},
      {"https://creativecommons.org/licenses/straße/1.0/", "straße", "CC STRASSE 1.0"},
      {"https://creativecommons.org/licenses/by/3.0/creativecommons.org/licenses/x/", "by", "CC BY 3.0"},
      {"https://creativecommons.org/publicdomain/zero/1.0/", std::nullopt, std::nullopt},
      {"https://CreativeCommons.org/Licenses/by/3.0/", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cc_licence_code(c.url), c.code) << c.url;
    EXPECT_EQ(licence_label_of_url(c.url), c.label) << c.url;
  }
  EXPECT_FALSE(cc_licence_code(std::nullopt));
  EXPECT_FALSE(licence_label_of_url(std::nullopt));
}

TEST(MusicCredit, CreditLines) {
  EXPECT_EQ(music_credit_line({.title = "T", .artist = "A"}), "Music: \"T\" by A (jamendo.com)");
  EXPECT_EQ(music_credit_line({.title = "T", .artist = "A", .url = "https://www.jamendo.com/track/9"}),
            "Music: \"T\" by A (https://www.jamendo.com/track/9)");
  EXPECT_EQ(music_credit_line({.title = "T",
                               .artist = "A",
                               .licenseUrl = "http://creativecommons.org/licenses/by/3.0/?from=http://x"}),
            "Music: \"T\" by A (jamendo.com), licensed under CC BY 3.0 "
            "(https://creativecommons.org/licenses/by/3.0/?from=http://x)");
  EXPECT_EQ(music_credit_line({.title = "T",
                               .artist = "A",
                               .url = "p",
                               .licenseUrl = "https://creativecommons.org/licenses/by-sa/4.0/"}),
            "Music: \"T\" by A (p), licensed under CC BY-SA 4.0 (https://creativecommons.org/licenses/by-sa/4.0/)");
  EXPECT_EQ(music_credit_line({.title = "T", .artist = "A", .licenseUrl = "https://example.org/terms"}),
            "Music: \"T\" by A (jamendo.com)")
      << "without a label the licence address is not shown";
}

}  // namespace
}  // namespace kr::library
