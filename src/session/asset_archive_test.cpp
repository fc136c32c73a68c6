#include "session/asset_archive.hpp"

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/paths.hpp"
#include "platform/testing/user_folders.hpp"
#include "session/asset_test_support.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using test::AsarBuilder;

std::string read_text(const fs::path& path) { return core::read_file(path).value_or("<missing>"); }

TEST(AsarIndex, NamesOffsetsAndSizesAsTheHeaderGivesThem) {
  // Nested folders join with "/"; "unpacked" files are not in the archive;
  // an offset written as a number, a negative or fractional size count as 0;
  // a member that is no object is an empty file at the data area's start.
  const std::string header = R"({"files":{
    "a":{"files":{"b":{"files":{"c.jpg":{"size":3,"offset":"0"}}}}},
    "plus.txt":{"size":2,"offset":"+3"},
    "numeric.txt":{"size":2,"offset":3},
    "negative.txt":{"size":-4,"offset":"1"},
    "fraction.txt":{"size":1.5,"offset":"1"},
    "loose.txt":7,
    "outside.bin":{"size":2,"offset":"1","unpacked":true},
    "folder":{"files":{},"size":99}
  }})";
  const std::string archive = AsarBuilder::bytes(header, "abcde");
  const auto entries = parse_asar_header(archive, archive.size());
  ASSERT_TRUE(entries);
  const std::uint64_t base = AsarBuilder::data_start(header);
  const AsarEntries expected{{"a/b/c.jpg", {base, 3}},      {"fraction.txt", {base + 1, 0}},
                             {"loose.txt", {base, 0}},      {"negative.txt", {base + 1, 0}},
                             {"numeric.txt", {base, 2}},    {"plus.txt", {base + 3, 2}}};
  EXPECT_EQ(*entries, expected);
}

TEST(AsarIndex, MalformedHeadersMakeTheArchiveAbsentOrEmpty) {
  const std::string good = R"({"files":{"x":{"size":1,"offset":"0"}}})";
  struct Case {
    const char* what;
    std::string bytes;
    bool present;
  };
  const Case cases[] = {
      {"trailing characters within J", AsarBuilder::bytes(good + " x", "z"), false},
      {"white space after the value", AsarBuilder::bytes(good + " \t\r\n", "z"), true},
      {"invalid JSON", AsarBuilder::bytes("{\"files\":", "z"), false},
      {"shorter than the fixed bytes", std::string(10, '\0'), false},
      {"no files object", AsarBuilder::bytes(R"({"other":1})", ""), true},
      {"files is no object", AsarBuilder::bytes(R"({"files":[1,2]})", ""), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entries = parse_asar_header(c.bytes, c.bytes.size());
    EXPECT_EQ(entries.has_value(), c.present);
  }
  const auto empty = parse_asar_header(cases[4].bytes, cases[4].bytes.size());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(AsarIndex, HostileHeadersIndexNothingUnsafe) {
  // Names that would leave the cache folder and entries that reach past the
  // end of the file are left out; the safe neighbour stays.
  const std::string header = R"({"files":{
    "..":{"files":{"x":{"size":1,"offset":"0"}}},
    "a":{"files":{"..":{"files":{"..":{"files":{"x":{"size":1,"offset":"0"}}}}}}},
    "/etc":{"files":{"x":{"size":1,"offset":"0"}}},
    "back\\slash":{"size":1,"offset":"0"},
    "nul\u0000x":{"size":1,"offset":"0"},
    "":{"size":1,"offset":"0"},
    "dot":{"files":{".":{"files":{"x":{"size":1,"offset":"0"}}}}},
    "slashes/../x":{"size":1,"offset":"0"},
    "huge":{"size":9223372036854775808,"offset":"0"},
    "far":{"size":1,"offset":"18446744073709551615"},
    "edge":{"size":2,"offset":"0"},
    "past":{"size":3,"offset":"0"},
    "ok":{"size":1,"offset":"1"}
  }})";
  test::TempFolder folder;
  std::ofstream(folder / "app.asar", std::ios::binary) << AsarBuilder::bytes(header, "ab");
  const auto archive = open_asar_archive(folder / "app.asar", folder / "cache");
  ASSERT_TRUE(archive);
  std::vector<std::string> names;
  for (const auto& [name, entry] : archive->entries()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"edge", "ok"}));

  // Asking for the hostile names writes nothing anywhere.
  for (const char* name : {"../x", "a/../../x", "/etc/x", "back\\slash", "slashes/../x", "huge", "far"})
    EXPECT_FALSE(extract_asar_asset(*archive, name)) << name;
  EXPECT_EQ(extract_asar_asset(*archive, "ok"), folder / "cache" / "ok");
  std::vector<std::string> written;
  for (const auto& e : fs::recursive_directory_iterator(folder.path()))
    written.push_back(fs::relative(e.path(), folder.path()).string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"app.asar", "cache", "cache/ok"}));
}

TEST(AsarIndex, JLargerThanTheFileIsRefusedBeforeReading) {
  std::string archive = AsarBuilder::bytes(R"({"files":{}})", "");
  archive[12] = '\xff', archive[13] = '\xff', archive[14] = '\xff', archive[15] = '\x7f';
  EXPECT_FALSE(parse_asar_header(archive, archive.size()));
  test::TempFolder folder;
  std::ofstream(folder / "app.asar", std::ios::binary) << archive;
  EXPECT_EQ(open_asar_archive(folder / "app.asar", folder / "cache"), nullptr);
}

class AsarArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    header_ = R"({"files":{"assets":{"files":{
      "backgrounds":{"files":{"Neon":{"files":{"a.jpg":{"size":5,"offset":"0"},"b.png":{"size":3,"offset":"5"}}}}},
      "background-audio":{"files":{"calm.mp3":{"size":2,"offset":"8"}}}}}}})";
    write_archive("hellobyeOK");
  }
  void write_archive(const std::string& data) {
    std::ofstream(folder_ / "app.asar", std::ios::binary | std::ios::trunc) << AsarBuilder::bytes(header_, data);
  }
  std::shared_ptr<AsarArchive> open() { return open_asar_archive(folder_ / "app.asar", folder_ / "cache"); }

  test::TempFolder folder_;
  std::string header_;
};

TEST_F(AsarArchiveTest, ListsNamesUnderAPrefix) {
  const auto archive = open();
  ASSERT_TRUE(archive);
  EXPECT_EQ(asar_entries_under(*archive, "assets/backgrounds/"),
            (std::vector<std::string>{"Neon/a.jpg", "Neon/b.png"}));
  EXPECT_EQ(asar_entries_under(*archive, "assets/background-audio/"), std::vector<std::string>{"calm.mp3"});
  EXPECT_TRUE(asar_entries_under(*archive, "assets/luts/").empty());
}

TEST_F(AsarArchiveTest, CopiesAFileOutOnceAndRemembersIt) {
  const auto archive = open();
  ASSERT_TRUE(archive);
  const auto path = extract_asar_asset(*archive, "assets/backgrounds/Neon/b.png");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder_ / "cache" / "assets" / "backgrounds" / "Neon" / "b.png");
  EXPECT_EQ(read_text(*path), "bye");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(path->parent_path())) ++files;
  EXPECT_EQ(files, 1u) << "the copy and no temporary file";
  // The remembered path comes back even when the file went away meanwhile.
  fs::remove(*path);
  EXPECT_EQ(extract_asar_asset(*archive, "assets/backgrounds/Neon/b.png"), path);
  EXPECT_FALSE(fs::exists(*path));
  EXPECT_FALSE(extract_asar_asset(*archive, "assets/backgrounds/Neon/missing.png"));
}

TEST_F(AsarArchiveTest, ReusesACachedCopyOfTheRightLengthAndReplacesOthers) {
  const fs::path cached = folder_ / "cache" / "assets" / "backgrounds" / "Neon";
  fs::create_directories(cached);
  std::ofstream(cached / "a.jpg") << "HELLO";  // right length, other bytes: kept
  std::ofstream(cached / "b.png") << "by";     // cut short: copied again
  const auto archive = open();
  ASSERT_TRUE(archive);
  EXPECT_EQ(read_text(*extract_asar_asset(*archive, "assets/backgrounds/Neon/a.jpg")), "HELLO");
  EXPECT_EQ(read_text(*extract_asar_asset(*archive, "assets/backgrounds/Neon/b.png")), "bye");
}

TEST_F(AsarArchiveTest, AFailedCopyLeavesNothingAndIsTriedAgain) {
  const auto archive = open();
  ASSERT_TRUE(archive);
  // A folder where the copy's folder must go makes the copy fail.
  fs::create_directories(folder_ / "cache" / "assets");
  std::ofstream(folder_ / "cache" / "assets" / "background-audio") << "in the way";
  EXPECT_FALSE(extract_asar_asset(*archive, "assets/background-audio/calm.mp3"));
  fs::remove(folder_ / "cache" / "assets" / "background-audio");
  EXPECT_EQ(read_text(*extract_asar_asset(*archive, "assets/background-audio/calm.mp3")), "OK");

  // An archive cut short after opening: a short read, no file left behind.
  write_archive("hel");
  EXPECT_FALSE(extract_asar_asset(*archive, "assets/backgrounds/Neon/a.jpg"));
  const fs::path neon = folder_ / "cache" / "assets" / "backgrounds" / "Neon";
  EXPECT_EQ(fs::directory_iterator(neon), fs::directory_iterator()) << "no file is left, not even a temporary one";
}

TEST_F(AsarArchiveTest, ConcurrentRequestsGiveOneCompleteCopy) {
  const auto first = open();
  const auto second = open();
  ASSERT_TRUE(first && second);
  std::vector<std::thread> threads;
  std::vector<std::optional<fs::path>> results(8);
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = extract_asar_asset(i % 2 ? *first : *second, "assets/backgrounds/Neon/a.jpg"); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(read_text(r.value_or("")), "hello");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_ / "cache" / "assets" / "backgrounds" / "Neon"))
    ++files;
  EXPECT_EQ(files, 1u);
}

TEST(RuzadevoridiAssets, FoundBelowHomeWithTheCacheInTheUserCacheFolder) {
  test::TempFolder root;
  test::ScopedUserFolders folders(root.path());
  EXPECT_EQ(asar_extract_dir(), root / "cache" / "kestrova" / "assets");
  EXPECT_EQ(open_ruzadevoridi_assets(), nullptr);
  const fs::path installed = root / "home" / "Applications/Ruzadevoridi.app/Contents/Resources/app.asar";
  fs::create_directories(installed.parent_path());
  std::ofstream(installed, std::ios::binary) << AsarBuilder::bytes(R"({"files":{"x":{"size":1,"offset":"0"}}})", "x");
  const auto archive = open_ruzadevoridi_assets();
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->path(), installed);
  EXPECT_EQ(archive->extract_dir(), root / "cache" / "kestrova" / "assets");
  EXPECT_EQ(archive->entries().size(), 1u);
}

TEST(RuzadevoridiAssets, WithoutCacheFolderCopiesGoToTheTemporaryFolder) {
  test::ScopedEnv home("HOME", std::nullopt);
  test::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
  test::TempFolder folder;
  test::ScopedEnv temp("TMPDIR", folder.path().string());
  // A folder of this process alone, not a name another user could take first.
  const fs::path extract = asar_extract_dir();
  EXPECT_EQ(extract.parent_path(), folder.path());
  EXPECT_TRUE(platform::is_stand_in_folder_name(extract.filename().string(), "assets")) << extract;
  EXPECT_EQ(fs::status(extract).permissions(), fs::perms::owner_all);
  EXPECT_EQ(asar_extract_dir(), extract);
}

}  // namespace
}  // namespace kr::session
