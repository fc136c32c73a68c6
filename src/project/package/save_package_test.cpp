#include "project/package/save_package.hpp"

#include <cmath>
#include <algorithm>
#include <functional>
#include <map>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/envelope.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/package/package_test_support.hpp"

namespace kr::project {
namespace {

using testing::read_text;
using testing::snapshot;
using kr::test::TempFolder;
namespace fs = std::filesystem;
using testing::write_text;

PackageFiles read_fixture(const fs::path& folder) {
  auto package = read_package_files(testing::copy_fixture_package(folder));
  EXPECT_TRUE(package) << package.error().display();
  return std::move(*package);
}

// `text` with the value of its "lastSavedAt" line replaced.
std::string with_last_saved(std::string text, std::string_view value) {
  const std::string key = "\"lastSavedAt\": \"";
  const auto start = text.find(key);
  if (start == std::string::npos) return text;
  const auto from = start + key.size();
  return text.replace(from, text.find('"', from) - from, value);
}

Json document_of(const fs::path& file) {
  auto envelope = core::read_envelope(read_text(file));
  EXPECT_TRUE(envelope) << file;
  return envelope ? std::move(envelope->json) : Json();
}

TEST(SavePackage, SavingTwiceKeepsTheFirstFileAsBackupInTheExactLayout) {
  TempFolder temp;
  const PackageFiles package = read_fixture(temp.path());
  const fs::path& folder = package.path;
  const std::string golden = read_text(testing::kFixturePackage / "project.json");
  const auto began = core::Instant::now();

  const auto written = save_package(package);
  ASSERT_TRUE(written) << written.error().display();
  const std::string first = read_text(folder / "project.json");
  // The size and time of the project file as written, which the editor keeps
  // to tell another window's save from its own.
  EXPECT_EQ(written->size, first.size());
  EXPECT_EQ(written->modified, fs::last_write_time(folder / "project.json"));
  // Byte for byte the file it was read from, apart from the save time.
  EXPECT_EQ(with_last_saved(first, "2024-05-03T00:00:00.123456789Z"), golden);
  auto saved_at = core::deserialize_instant(document_of(folder / "project.json")["lastSavedAt"]);
  ASSERT_TRUE(saved_at);
  EXPECT_GE(*saved_at, began);
  EXPECT_EQ(package.project.lastSavedAt, (core::Instant{1714694400, 123456789}));  // unchanged
  EXPECT_EQ(read_text(folder / "project.json.bak"), golden);

  // Header and markers come back exactly as the fixture stores them; data
  // files are envelopes without annotations.
  EXPECT_EQ(read_text(folder / "meta.json"), read_text(testing::kFixturePackage / "meta.json"));
  EXPECT_EQ(read_text(folder / "recording-markers.json"),
            read_text(testing::kFixturePackage / "recording-markers.json"));
  EXPECT_EQ(read_text(folder / "data/last-playback-position-source-time-ms"), "{\n  \"json\": 1500\n}");
  EXPECT_EQ(read_text(folder / "data/recording-markers.json"),
            "{\n  \"json\": [\n    {\n      \"atMs\": 1500\n    }\n  ]\n}");

  ASSERT_TRUE(save_package(package));
  EXPECT_EQ(read_text(folder / "project.json.bak"), first);
  for (const auto& [name, content] : snapshot(folder)) {
    EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
}

TEST(SavePackage, DataMapEntriesBecomeFilesWhenTheirNamesArePlain) {
  TempFolder temp;
  PackageFiles package = read_fixture(temp.path());
  const fs::path data = package.path / "data";
  write_text(data / "gone.json", "{\"json\": 1}");  // never read as an entry: not ours to remove
  write_text(data / "notes.tmp", "half");            // left by an unfinished save
  fs::create_directories(data / "folder");          // not ours to remove

  struct Case {
    const char* name;
    bool written;
  };
  const Case cases[] = {
      {"last-playback-position-source-time-ms", true},
      {"notes.json", true},
      {".hidden", true},
      {"a/b", false},
      {"a\\b", false},
      {"..", false},
      {".", false},
      {"", false},
      {"C:evil", false},
      {"late.TMP", false},
  };
  package.project.data.clear();
  for (const Case& c : cases) package.project.data[c.name] = 2.0;
  ASSERT_TRUE(save_package(package));

  const Json stored = document_of(package.path / "project.json")["data"];
  EXPECT_EQ(stored.size(), std::size(cases));  // every entry stays in project.json
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(stored.contains(c.name));
    if (c.written) {
      EXPECT_EQ(read_text(data / c.name), "{\n  \"json\": 2\n}");
    }
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(data)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{".hidden", "folder", "gone.json",
                                             "last-playback-position-source-time-ms", "notes.json"}));

  // An empty map: `data` is an empty object and the folder is still made.
  package.project.data.clear();
  fs::remove_all(data);
  ASSERT_TRUE(save_package(package));
  EXPECT_EQ(document_of(package.path / "project.json")["data"], Json::object());
  EXPECT_TRUE(fs::is_directory(data));
}

TEST(SavePackage, ANewFolderGetsEveryFileAndNoBackup) {
  TempFolder temp;
  PackageFiles package = read_fixture(temp.path());
  package.path = temp.path() / "Fresh.kestrova";
  package.meta = new_package_meta();
  package.markers.clear();
  fs::create_directories(package.path);
  ASSERT_TRUE(save_package(package));
  const auto files = snapshot(package.path);
  EXPECT_FALSE(files.contains("project.json.bak"));
  EXPECT_EQ(files.at("recording-markers.json"), "{\n  \"json\": []\n}");
  EXPECT_TRUE(document_of(package.path / "meta.json").contains("createdAt"));
  EXPECT_TRUE(is_project_package(package.path));
}

// A package deleted (or moved to the Trash) while it was open: its save
// fails and nothing brings the folder back, neither the package nor `data`.
TEST(SavePackage, ADeletedPackageStaysDeleted) {
  TempFolder temp;
  const PackageFiles package = read_fixture(temp.path());
  fs::remove_all(package.path);
  auto saved = save_package(package);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(), "I/O error at " + package.path.string() + ": the project folder no longer exists");
  EXPECT_FALSE(fs::exists(package.path));
}

// Stored values at the edges of what the readers take: a value that opens
// saves and opens again as it was; one that would not survive a save (a date
// whose UTC year needs a sign, an aspect ratio whose quotient is infinite)
// is refused when the project opens, and the file stays as it is.
TEST(SavePackage, StoredValuesOpenSaveAndReopenOrAreRefusedAtOpening) {
  struct Case {
    const char* line;     // the fixture's line, as stored
    const char* stored;   // what stands there instead
    const char* written;  // what a save writes there; nullptr: refused at opening
    const char* error;
  };
  const Case cases[] = {
      {R"("updatedAt": "2024-05-02T08:30:00.123456Z")", R"("updatedAt": "9999-12-31T18:59:59-05:00")",
       R"("updatedAt": "9999-12-31T23:59:59Z")", nullptr},
      {R"("updatedAt": "2024-05-02T08:30:00.123456Z")", R"("updatedAt": "0000-01-01T01:00:00+01:00")",
       R"("updatedAt": "0000-01-01T00:00:00Z")", nullptr},
      {R"("updatedAt": "2024-05-02T08:30:00.123456Z")", R"("updatedAt": "9999-12-31T23:59:59-05:00")", nullptr,
       "superjson: input is out of range"},
      {R"("updatedAt": "2024-05-02T08:30:00.123456Z")", R"("updatedAt": "0000-01-01T00:00:00+00:01")", nullptr,
       "superjson: input is out of range"},
      {R"("aspectRatio": "auto",)", R"("aspectRatio": "1e300/1e-7",)", R"("aspectRatio": 1.0000000000000001e307,)",
       nullptr},
      {R"("aspectRatio": "auto",)", R"("aspectRatio": "1e308/1e-308",)", nullptr,
       R"(superjson: aspect ratio must be "auto" or width / height as a number, not "1e308/1e-308")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TempFolder temp;
    const fs::path folder = testing::copy_fixture_package(temp.path());
    std::string text = read_text(folder / "project.json");
    const auto at = text.find(c.line);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string_view(c.line).size(), c.stored);
    write_text(folder / "project.json", text);

    auto package = read_package_files(folder);
    if (!c.written) {
      ASSERT_FALSE(package);
      EXPECT_EQ(package.error().display(), c.error);
      EXPECT_EQ(read_text(folder / "project.json"), text);
      continue;
    }
    ASSERT_TRUE(package) << package.error().display();
    ASSERT_TRUE(save_package(*package));
    const std::string saved = read_text(folder / "project.json");
    EXPECT_NE(saved.find(c.written), std::string::npos) << saved.substr(0, 400);
    auto reopened = read_package_files(folder);
    ASSERT_TRUE(reopened) << reopened.error().display();
    ASSERT_TRUE(save_package(*reopened));
    EXPECT_NE(read_text(folder / "project.json").find(c.written), std::string::npos);
  }
}

TEST(SavePackage, AFailedBackupChangesNothing) {
  TempFolder temp;
  const PackageFiles package = read_fixture(temp.path());
  write_text(package.path / "project.json.bak" / "inside", "x");  // a non-empty folder
  const auto before = snapshot(package.path);
  auto saved = save_package(package);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), core::ProjectError::Kind::Io);
  EXPECT_EQ(saved.error().path(), package.path / "project.json.bak");
  EXPECT_EQ(snapshot(package.path), before);
}

TEST(SavePackage, DataFilesAreWrittenBeforeTheProjectFile) {
  TempFolder temp;
  PackageFiles package = read_fixture(temp.path());
  package.project.name = "Renamed";
  package.project.data["blocked"] = 1;
  write_text(package.path / "data/blocked/inside", "x");  // a non-empty folder where the file goes
  const std::string before = read_text(package.path / "project.json");
  auto saved = save_package(package);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().path(), package.path / "data/blocked");
  // The save stopped before its commit point: project.json is the old one.
  EXPECT_EQ(read_text(package.path / "project.json"), before);
  EXPECT_EQ(read_text(package.path / "project.json.bak"), before);

  // A file where the data folder must be.
  fs::remove_all(package.path / "data");
  write_text(package.path / "data", "");
  saved = save_package(package);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().path(), package.path / "data");
  EXPECT_EQ(read_text(package.path / "project.json"), before);
}

TEST(SavePackage, NonFiniteNumbersAreRefusedBeforeAnythingIsWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    void (*spoil)(PackageFiles&, double);
    double number;
    const char* message;
  };
  const Case cases[] = {
      {[](PackageFiles& p, double x) { p.project.config.cursor.size = x; }, nan,
       "superjson: cannot write project.json: the value at config.cursor.size is NaN, which JSON "
       "cannot hold"},
      {[](PackageFiles& p, double x) { p.project.scenes.at(0).slices.at(0).timeScale = x; }, -inf,
       "superjson: cannot write project.json: the value at scenes.0.slices.0.timeScale is negative "
       "infinity, which JSON cannot hold"},
      {[](PackageFiles& p, double x) { p.project.data["notes.json"]["words"][1] = x; }, inf,
       "superjson: cannot write project.json: the value at data.notes.json.words.1 is infinity, "
       "which JSON cannot hold"},
      {[](PackageFiles& p, double x) { p.meta.extra["app"] = x; }, nan,
       "superjson: cannot write meta.json: the value at app is NaN, which JSON cannot hold"},
      {[](PackageFiles& p, double x) { p.markers.at(1) = x; }, nan,
       "superjson: cannot write recording-markers.json: the value at 1 is NaN, which JSON cannot "
       "hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempFolder temp;
    PackageFiles package = read_fixture(temp.path());
    c.spoil(package, c.number);
    const auto before = snapshot(package.path);
    auto saved = save_package(package);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), core::ProjectError::Kind::SuperJson);
    EXPECT_EQ(saved.error().display(), c.message);
    EXPECT_EQ(snapshot(package.path), before);
  }
  // A data entry's own file names the entry when project.json could be written.
  EXPECT_EQ(encode_package_document("data/x", Json(nan), {}).error().display(),
            "superjson: cannot write data/x: the value is NaN, which JSON cannot hold");
}

TEST(SavePackage, UnreadableHeaderAndMarkersAreLeftAsTheyAre) {
  TempFolder temp;
  const fs::path folder = testing::copy_fixture_package(temp.path());
  write_text(folder / "meta.json", "{\"json\": {\"version\": 4}}");
  write_text(folder / "recording-markers.json", "{\"json\": {\"not\": \"a list\"}}");
  auto package = read_package_files(folder);
  ASSERT_TRUE(package);
  EXPECT_TRUE(package->meta_unreadable);
  EXPECT_TRUE(package->markers_unreadable);
  EXPECT_TRUE(package->markers.empty());
  ASSERT_TRUE(save_package(*package));
  EXPECT_EQ(read_text(folder / "meta.json"), "{\"json\": {\"version\": 4}}");
  EXPECT_EQ(read_text(folder / "recording-markers.json"), "{\"json\": {\"not\": \"a list\"}}");

  // Missing files are no loss: they are read as defaults and written.
  fs::remove(folder / "meta.json");
  fs::remove(folder / "recording-markers.json");
  package = read_package_files(folder);
  ASSERT_TRUE(package);
  EXPECT_FALSE(package->meta_unreadable);
  EXPECT_FALSE(package->markers_unreadable);
  ASSERT_TRUE(save_package(*package));
  EXPECT_EQ(read_text(folder / "recording-markers.json"), "{\n  \"json\": []\n}");
  EXPECT_TRUE(fs::exists(folder / "meta.json"));
}

TEST(SavePackage, SavesOfOneFolderFromSeveralThreadsDoNotInterleave) {
  TempFolder temp;
  const PackageFiles base = read_fixture(temp.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&base, t] {
      PackageFiles package = base;
      package.project.name = std::string(1000 * (t + 1), static_cast<char>('a' + t));
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(save_package(package));
    });
  }
  for (auto& thread : threads) thread.join();
  auto again = read_package_files(base.path);
  ASSERT_TRUE(again) << again.error().display();
  const std::string& name = again->project.name;
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name, std::string(name.size(), name[0]));
  EXPECT_TRUE(core::read_envelope(read_text(base.path / "project.json.bak")));
}

// Only files that hold entries of the map are the saver's: the file of an
// entry that left the map goes, everything else in the data folder stays.
TEST(SavePackage, FilesOfTheDataFolderThatHoldNoEntryAreKept) {
  TempFolder temp;
  const fs::path folder = testing::copy_fixture_package(temp.path());
  const fs::path data = folder / "data";
  const std::map<std::string, std::string> foreign = {
      {"notes.txt", "plain text the user keeps here"},
      {"broken.json", "{\"json\": [1, 2,]}"},
      {"b\xFF.json", "{\"json\": 3}"},  // a name that is not UTF-8
  };
  for (const auto& [name, text] : foreign) write_text(data / name, text);
  auto package = read_package_files(folder);
  ASSERT_TRUE(package) << package.error().display();
  EXPECT_FALSE(package->project.data.find_value("notes.txt"));
  // An entry read from its file leaves the map; a new one comes.
  ASSERT_TRUE(package->project.data.swap_remove("notes.json"));
  package->project.data["later.json"] = 1;
  ASSERT_TRUE(save_package(*package));
  for (const auto& [name, text] : foreign) EXPECT_EQ(read_text(data / name), text) << name;
  EXPECT_FALSE(fs::exists(data / "notes.json"));
  EXPECT_TRUE(fs::exists(data / "later.json"));
  EXPECT_FALSE(fs::exists(data / "b\xEF\xBF\xBD.json"));

  // The record lives on in the editor: an entry it wrote and then removed
  // goes at the next save, as one that was read would.
  ASSERT_TRUE(package->project.data.swap_remove("later.json"));
  ASSERT_TRUE(save_package(*package));
  EXPECT_FALSE(fs::exists(data / "later.json"));
  for (const auto& [name, text] : foreign) EXPECT_EQ(read_text(data / name), text) << name;
  auto again = read_package_files(folder);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->project.data.find_value("notes.json"));
  EXPECT_FALSE(again->project.data.find_value("later.json"));
}

// What the reader would refuse is refused at save, before anything is
// written, with the path of the value: nesting deeper than the reader's
// limit, and text that is not UTF-8.
TEST(SavePackage, ValuesThatWouldNotReadBackAreRefusedBeforeAnythingIsWritten) {
  // 126 arrays in a data entry: its own file nests 127 levels, but
  // project.json holds it three levels deeper.
  Json deep = Json::array();
  for (int i = 1; i < 126; ++i) deep = Json::array({std::move(deep)});
  std::string deep_path = "data.deep";
  for (int level = 4; level < 128; ++level) deep_path += ".0";
  struct Case {
    std::function<void(PackageFiles&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {[&](PackageFiles& p) { p.project.data["deep"] = deep; },
       "superjson: cannot write project.json: the value at " + deep_path + " nests deeper than 127 levels"},
      {[](PackageFiles& p) { p.project.name = "\xED\xA0\x80"; },
       "superjson: cannot write project.json: the text at name is not valid UTF-8"},
      {[](PackageFiles& p) { p.project.data["notes.json"]["words"][0] = "\xFF"; },
       "superjson: cannot write project.json: the text at data.notes.json.words.0 is not valid UTF-8"},
      {[](PackageFiles& p) { p.project.data["notes.json"]["\xC0\x80"] = 1; },
       "superjson: cannot write project.json: the key at data.notes.json.\xEF\xBF\xBD\xEF\xBF\xBD is not "
       "valid UTF-8"},
      {[](PackageFiles& p) { p.meta.extra["app"] = "cut \xE2\x82"; },
       "superjson: cannot write meta.json: the text at app is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempFolder temp;
    PackageFiles package = read_fixture(temp.path());
    c.spoil(package);
    const auto before = snapshot(package.path);
    auto saved = save_package(package);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().display(), c.message);
    EXPECT_EQ(snapshot(package.path), before);
  }
  // A data entry's own file holds the same value one level below the top.
  Json fits = Json::array();
  for (int i = 1; i < 126; ++i) fits = Json::array({std::move(fits)});
  EXPECT_TRUE(encode_package_document("data/deep", fits, {}));
  EXPECT_FALSE(encode_package_document("data/deep", Json::array({fits}), {}));
}

}  // namespace
}  // namespace kr::project
