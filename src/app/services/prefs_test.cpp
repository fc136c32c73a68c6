#include "app/services/prefs.hpp"

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/testing/file_size_limit.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

using test::read_text;
using test::write_text;

TEST(Prefs, ReadsTheFileOrRejectsItWhole) {
  struct Case {
    std::string text;
    std::optional<Prefs> prefs;  // nullopt: rejected with `error`
    std::string error;
  };
  const Case cases[] = {
      {R"({"recent": []})", Prefs{}, ""},
      {R"( {"recent": ["/a/b.kestrova"], "appearance": "osaka-jade", "theme": {"x": [1]},
            "check_updates": false, "last_update_check": 1700000000} )",
       Prefs{{"/a/b.kestrova"}, Appearance::OsakaJade, false, 1700000000}, ""},
      {R"({"recent": [], "last_update_check": null, "appearance": "kestrova-light"})",
       Prefs{{}, Appearance::KestrovaLight, true, std::nullopt}, ""},
      {R"({"appearance": "dark"})", std::nullopt, "missing field `recent` at line 1 column 22"},
      {R"({"recent": [], "appearance": "Dark"})", std::nullopt,
       "unknown variant `Dark`, expected one of `kestrova`, `kestrova-light`, `system`, `light`, `dark`, "
       "`osaka-jade` at line 1 column 35"},
      {R"({"recent": [], "recent": []})", std::nullopt, "duplicate field `recent` at line 1 column 24"},
      {R"({"recent": [], "last_update_check": -1})", std::nullopt,
       "invalid value: integer `-1`, expected u64 at line 1 column 38"},
      {R"({"recent": [], "last_update_check": 1.5})", std::nullopt,
       "invalid type: floating point `1.5`, expected u64 at line 1 column 39"},
      {R"({"recent": [], "check_updates": 1})", std::nullopt,
       "invalid type: integer `1`, expected a boolean at line 1 column 33"},
      {R"({"recent": [1]})", std::nullopt, "invalid type: integer `1`, expected a string at line 1 column 13"},
      {R"({"recent": null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 15"},
      {R"({"recent": []} x)", std::nullopt, "trailing characters at line 1 column 16"},
      {R"([])", std::nullopt, "invalid type: sequence, expected struct Prefs at line 1 column 2"},
      {"", std::nullopt, "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto prefs = parse_prefs(c.text);
    ASSERT_EQ(prefs.has_value(), c.prefs.has_value()) << (prefs ? "" : prefs.error().display());
    if (prefs) EXPECT_EQ(*prefs, *c.prefs);
    else EXPECT_EQ(prefs.error().display(), c.error);
  }
}

TEST(Prefs, FileFormGoldensReadBackByteForByte) {
  const std::string empty =
      "{\n  \"recent\": [],\n  \"appearance\": \"kestrova\",\n  \"check_updates\": true,\n"
      "  \"last_update_check\": null\n}";
  const std::string two =
      "{\n  \"recent\": [\n    \"/home/me/Kestrova Projects/Trip “1”.kestrova\",\n"
      "    \"/odd/back\\\\slash \\\"quoted\\\".kestrova\"\n  ],\n  \"appearance\": \"dark\",\n"
      "  \"check_updates\": false,\n  \"last_update_check\": 18446744073709551615\n}";
  EXPECT_EQ(prefs_file_text(Prefs{}), empty);
  const Prefs listed{{"/home/me/Kestrova Projects/Trip “1”.kestrova", "/odd/back\\slash \"quoted\".kestrova"},
                     Appearance::Dark,
                     false,
                     UINT64_MAX};
  EXPECT_EQ(prefs_file_text(listed), two);
  for (const std::string& text : {empty, two}) {
    auto read = parse_prefs(text);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(prefs_file_text(*read), text);
  }
}

TEST(Prefs, RecentListKeepsTwelveMostRecentFirst) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  Prefs prefs;
  for (int i = 1; i <= 13; ++i) note_recent_project(prefs, "/p/" + std::to_string(i) + ".kestrova");
  ASSERT_EQ(prefs.recent.size(), 12u);
  EXPECT_EQ(prefs.recent.front(), "/p/13.kestrova");
  EXPECT_EQ(prefs.recent.back(), "/p/2.kestrova");

  // Already listed: moved to the front, not repeated, also when written with
  // a trailing or doubled separator. Another letter case is another project.
  note_recent_project(prefs, "/p//7.kestrova/");
  EXPECT_EQ(prefs.recent.size(), 12u);
  EXPECT_EQ(prefs.recent.front(), "/p//7.kestrova/");
  EXPECT_EQ(std::count_if(prefs.recent.begin(), prefs.recent.end(),
                          [](const fs::path& p) { return same_project_path(p, "/p/7.kestrova"); }),
            1);
  note_recent_project(prefs, "/p/8.Kestrova");
  EXPECT_EQ(prefs.recent.size(), 12u);
  EXPECT_TRUE(std::any_of(prefs.recent.begin(), prefs.recent.end(),
                          [](const fs::path& p) { return p == "/p/8.kestrova"; }));

  forget_recent_project(prefs, "/p/./13.kestrova");
  EXPECT_EQ(prefs.recent.size(), 11u);
  auto saved = parse_prefs(read_text(temp / "config/kestrova/prefs.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, prefs);
}

TEST(Prefs, SameProjectPath) {
  EXPECT_TRUE(same_project_path("/a/b.kestrova", "/a/b.kestrova/"));
  EXPECT_TRUE(same_project_path("/a//b.kestrova", "/a/./b.kestrova"));
  EXPECT_FALSE(same_project_path("/a/b.kestrova", "/a/B.kestrova"));
  EXPECT_FALSE(same_project_path("/a/b.kestrova", "a/b.kestrova"));
  EXPECT_FALSE(same_project_path("/a/b", "/a/b/c"));
}

TEST(Prefs, LoadsTheSavedFileAndFallsBackToDefaults) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path file = temp / "config/kestrova/prefs.json";
  EXPECT_EQ(prefs_path(), file);
  EXPECT_EQ(load_prefs(), Prefs{});  // no file yet

  const Prefs prefs{{"/p/a.kestrova"}, Appearance::Light, true, 42};
  save_prefs(prefs);
  EXPECT_EQ(read_text(file), prefs_file_text(prefs));
  EXPECT_EQ(load_prefs(), prefs);

  // A bad file gives what of it reads and stays as it is.
  Prefs unreadable;
  unreadable.unreadable_file = true;
  const std::string bad_files[] = {"{\"recent\": [\"/p/\xff.kestrova\"]}", "{\"recent\": [],"};
  for (const std::string& bad : bad_files) {
    write_text(file, bad);
    EXPECT_EQ(load_prefs(), unreadable);
    EXPECT_EQ(read_text(file), bad);
  }
}

// Key by key, until the text itself breaks.
TEST(Prefs, WhatCanBeReadOfAnUnreadableFile) {
  struct Case {
    std::string text;
    Prefs prefs;
  };
  const Case cases[] = {
      {R"({"recent": ["/a.kestrova"], "appearance": "neon", "check_updates": false})",
       Prefs{{"/a.kestrova"}, Appearance::Kestrova, false}},
      {R"({"appearance": "dark", "recent": [1, "/a.kestrova"], "last_update_check": 7})",
       Prefs{{}, Appearance::Dark, true, 7}},
      {R"({"recent": ["/a.kestrova"], "recent": ["/b.kestrova"]})", Prefs{{"/a.kestrova"}}},
      {R"({"recent": ["/a.kestrova"]} trailing)", Prefs{{"/a.kestrova"}}},
      {R"({"check_updates": false, "recent": ["/a.kestrova", "/b.kes)", Prefs{{}, Appearance::Kestrova, false}},
      {R"({"recent": ["/a.kestrova"], "appearance": "dark", "last_update_check": -)",
       Prefs{{"/a.kestrova"}, Appearance::Dark}},
      {"{\"recent\": [\"/a.kestrova\"], \"x\": \"\xff\", \"appearance\": \"dark\"}", Prefs{{"/a.kestrova"}}},
      {R"(["/a.kestrova"])", Prefs{}},
      {"", Prefs{}},
  };
  for (const Case& c : cases) EXPECT_EQ(salvage_prefs(c.text), c.prefs) << c.text;
}

TEST(Prefs, OnlyTheNewestCopiesOfUnreadableFilesAreKept) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path file = temp / "config/kestrova/prefs.json";
  const fs::path config = file.parent_path();
  for (const char* old : {"prefs.json.bad-20200101T000000Z", "prefs.json.bad-20210101T000000Z",
                          "prefs.json.bad-20220101T000000Z"}) {
    write_text(config / old, old);
  }
  write_text(file, "{\"recent\": [\"/a.kestrova\"]");
  EXPECT_EQ(load_prefs().recent, std::vector<fs::path>{"/a.kestrova"});
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(config)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 1u + kKeptUnreadablePrefs);
  EXPECT_EQ(names[0], "prefs.json");
  EXPECT_EQ(names[1], "prefs.json.bad-20210101T000000Z");
  EXPECT_EQ(names[2], "prefs.json.bad-20220101T000000Z");
  EXPECT_EQ(read_text(config / names[3]), "{\"recent\": [\"/a.kestrova\"]");

  // A save the user did not ask for leaves the file; one they asked for writes.
  Prefs prefs = load_prefs();
  save_prefs_unasked(prefs);
  EXPECT_EQ(read_text(file), "{\"recent\": [\"/a.kestrova\"]");
  save_prefs(prefs);
  EXPECT_EQ(read_text(file), prefs_file_text(prefs));
  prefs = load_prefs();
  EXPECT_FALSE(prefs.unreadable_file);
  prefs.appearance = Appearance::Dark;
  save_prefs_unasked(prefs);
  EXPECT_EQ(load_prefs().appearance, Appearance::Dark);
}

TEST(Prefs, SaveFailuresKeepTheOldFile) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path file = temp / "config/kestrova/prefs.json";
  const Prefs old{{"/p/old.kestrova"}};
  save_prefs(old);
  // Writing the file fails (it may be no larger than a byte): silently.
  {
    test::ScopedFileSizeLimit limit(1);
    save_prefs(Prefs{{"/p/new.kestrova"}});
  }
  EXPECT_EQ(read_text(file), prefs_file_text(old));

  // The configuration folder is a file: nothing is written, nothing breaks.
  test::TempFolder other;
  test::ScopedUserFolders blocked(other.path());
  write_text(other / "config/kestrova", "a file");
  Prefs prefs;
  note_recent_project(prefs, "/p/a.kestrova");
  EXPECT_EQ(prefs.recent.size(), 1u);
  EXPECT_EQ(read_text(other / "config/kestrova"), "a file");
}

TEST(Prefs, APathThatIsNotUtf8IsLeftOutOfTheFile) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  Prefs prefs;
  note_recent_project(prefs, "/p/good.kestrova");
  note_recent_project(prefs, "/p/bad\xff.kestrova");
  EXPECT_EQ(prefs.recent.size(), 2u);  // kept in memory
  const Prefs saved = load_prefs();
  EXPECT_EQ(saved.recent, std::vector<fs::path>{"/p/good.kestrova"});
  // Later saves still go through.
  note_recent_project(prefs, "/p/next.kestrova");
  EXPECT_EQ(load_prefs().recent, (std::vector<fs::path>{"/p/next.kestrova", "/p/good.kestrova"}));
}

}  // namespace
}  // namespace kr::app
