#include "project/package/package_files.hpp"

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/package/package_test_support.hpp"
#include "project/package/save_package.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::compact;
using testing::read_text;
using kr::test::TempFolder;
namespace fs = std::filesystem;
using testing::write_text;

const char* const kFlatProject = R"({"json": {"version": "3.0.0", "id": "x", "name": "x",
  "createdAt": "2020-01-01T00:00:00.000Z", "updatedAt": "2020-01-01T00:00:00.000Z",
  "config": {}, "scenes": []}})";

// The fixture's project.json with another version text.
std::string golden_with_version(std::string_view version) {
  std::string text = read_text(testing::kFixturePackage / "project.json");
  const std::string old = "\"version\": \"4.0.0\"";
  return text.replace(text.find(old), old.size(), "\"version\": \"" + std::string(version) + "\"");
}

std::string markers_text(const PackageFiles& package) { return compact(Json(package.markers)); }

TEST(ReadPackageFiles, ReadsTheFixtureAndRoundTripsThroughTheSaver) {
  TempFolder temp;
  const fs::path folder = testing::copy_fixture_package(temp.path());
  auto package = read_package_files(folder);
  ASSERT_TRUE(package) << package.error().display();
  EXPECT_EQ(package->path, folder);
  EXPECT_FALSE(package->legacy);
  EXPECT_FALSE(package->recording);
  EXPECT_EQ(package->project.name, "Golden project");
  EXPECT_EQ(compact(serialize_package_meta(package->meta)),
            R"({"version":"4.0.4-4926","requiredVersion":"4.0.0","createdAt":"2024-05-01T10:00:00.250Z","app":{"build":4926}})");
  EXPECT_EQ(markers_text(*package), R"([{"atMs":1500,"label":"Intro"},2500.5])");
  // project.json's entries, their values from the data folder's files.
  const JsonMap& data = package->project.data;
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data.begin()->first, "recording-markers.json");
  EXPECT_EQ(compact(*data.find_value("last-playback-position-source-time-ms")), "1500");
  EXPECT_EQ(compact(*data.find_value("notes.json")), R"({"words":["a","b"]})");

  ASSERT_TRUE(save_package(*package));
  auto again = read_package_files(folder);
  ASSERT_TRUE(again) << again.error().display();
  Project saved = again->project;
  saved.lastSavedAt = package->project.lastSavedAt;
  EXPECT_EQ(compact(serialize_project(saved)), compact(serialize_project(package->project)));
  EXPECT_EQ(compact(serialize_package_meta(again->meta)), compact(serialize_package_meta(package->meta)));
  EXPECT_EQ(markers_text(*again), markers_text(*package));
  EXPECT_EQ(again->legacy, package->legacy);
}

TEST(ReadPackageFiles, WhatIsNoPackage) {
  TempFolder temp;
  write_text(temp.path() / "file", "x");
  fs::create_directories(temp.path() / "empty");
  fs::create_directories(temp.path() / "folder-json/project.json");
  for (const char* name : {"missing", "file", "empty", "folder-json"}) {
    const fs::path path = temp.path() / name;
    EXPECT_FALSE(is_project_package(path)) << name;
    auto package = read_package_files(path);
    ASSERT_FALSE(package) << name;
    EXPECT_EQ(package.error().display(), "not a project package: " + path.string());
  }
}

TEST(ReadPackageFiles, ProjectFileMustRead) {
  struct Case {
    const char* label;
    std::string text;
    std::string error;  // display after the path, or "legacy"/"current"
  };
  const Case cases[] = {
      {"invalid UTF-8", "{\"json\": \"\xff\"}", "io: stream did not contain valid UTF-8"},
      {"not JSON", "{", "json: EOF while parsing an object at line 1 column 1"},
      {"version 5", golden_with_version("5.0.0"), "unsupported project version 5.0.0"},
      {"version 3", kFlatProject, "legacy"},
      {"version 4", golden_with_version("4"), "legacy"},
      {"version 4.1", golden_with_version("4.1"), "current"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder temp;
    const fs::path folder = testing::copy_fixture_package(temp.path());
    const fs::path file = folder / "project.json";
    write_text(file, c.text);
    auto package = read_package_files(folder);
    if (c.error == "legacy" || c.error == "current") {
      ASSERT_TRUE(package) << package.error().display();
      EXPECT_EQ(package->legacy, c.error == "legacy");
      continue;
    }
    ASSERT_FALSE(package);
    const core::ProjectError& error = package.error();
    if (c.error.starts_with("io: ")) {
      EXPECT_EQ(error.kind(), core::ProjectError::Kind::Io);
      EXPECT_EQ(error.display(), "I/O error at " + file.string() + ": " + c.error.substr(4));
    } else if (c.error.starts_with("json: ")) {
      EXPECT_EQ(error.kind(), core::ProjectError::Kind::Json);
      EXPECT_EQ(error.display(), "JSON error in " + file.string() + ": " + c.error.substr(6));
    } else {
      EXPECT_EQ(error.kind(), core::ProjectError::Kind::UnsupportedVersion);
      EXPECT_EQ(error.display(), c.error);
    }
  }
}

TEST(ReadPackageFiles, OptionalFilesFallBackInSilence) {
  struct Case {
    const char* label;
    const char* meta;     // nullptr: no meta.json
    const char* markers;  // nullptr: no recording-markers.json
    bool meta_read;       // the fixture's header, else the default
    bool unreadable;      // both files remembered as unreadable
  };
  const Case cases[] = {
      {"both missing", nullptr, nullptr, false, false},
      {"no requiredVersion, markers an object",
       R"({"json": {"version": "1", "createdAt": "2024-05-01T10:00:00Z", "app": 1}})",
       R"({"json": {"atMs": 1}})", false, true},
      {"bad date, markers not an envelope",
       R"({"json": {"version": "1", "requiredVersion": "1", "createdAt": "May 1st"}})", "[]", false, true},
      {"invalid UTF-8", "{\"json\": \"\xc3\"}", "{\"json\": [\"\xc3\"]}", false, true},
      {"a folder in place of each", "", "", false, true},
      {"annotations change nothing",
       R"({"json": {"version": "1", "requiredVersion": "2", "createdAt": "2024-05-01T10:00:00+02:00"},
           "meta": {"values": {"version": ["Date"]}, "v": 7}})",
       R"({"json": [1], "meta": {"values": {"0": ["Date"]}}})", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder temp;
    const fs::path folder = testing::copy_fixture_package(temp.path());
    fs::remove(folder / "meta.json");
    fs::remove(folder / "recording-markers.json");
    if (c.meta && !*c.meta) fs::create_directories(folder / "meta.json/x");
    else if (c.meta) write_text(folder / "meta.json", c.meta);
    if (c.markers && !*c.markers) fs::create_directories(folder / "recording-markers.json");
    else if (c.markers) write_text(folder / "recording-markers.json", c.markers);

    const auto before = core::Instant::now();
    auto package = read_package_files(folder);
    ASSERT_TRUE(package) << package.error().display();
    EXPECT_EQ(package->meta_unreadable, c.unreadable);
    EXPECT_EQ(package->markers_unreadable, c.unreadable);
    if (c.meta_read) {
      EXPECT_EQ(compact(serialize_package_meta(package->meta)),
                R"({"version":"1","requiredVersion":"2","createdAt":"2024-05-01T08:00:00Z"})");
      EXPECT_EQ(markers_text(*package), "[1]");
    } else {
      EXPECT_EQ(package->meta.version, "4.0.4-4926");
      EXPECT_TRUE(package->meta.extra.empty());
      EXPECT_GE(package->meta.createdAt, before);
      EXPECT_TRUE(package->markers.empty());
    }
  }
}

TEST(ReadPackageFiles, DataFolderFilesFillTheDataMap) {
  TempFolder temp;
  const fs::path folder = testing::copy_fixture_package(temp.path());
  const fs::path data = folder / "data";
  write_text(data / "recording-markers.json", R"({"json": "replaced"})");  // same name as in project.json
  write_text(data / "five.json", R"({"json": 5, "meta": {"values": {"": ["Date"]}}})");
  write_text(data / "broken.json", "{\"json\":");
  write_text(data / "half.tmp", R"({"json": "left by a save"})");
  write_text(data / "HALF.TMP", R"({"json": "left by a save"})");
  write_text(data / "bad\xff name", R"({"json": true})");  // not UTF-8: left alone
  fs::create_directories(data / "sub.json");
  auto package = read_package_files(folder);
  ASSERT_TRUE(package) << package.error().display();
  const JsonMap& map = package->project.data;
  EXPECT_EQ(map.size(), 4u);
  EXPECT_EQ(map.begin()->first, "recording-markers.json");  // kept its place
  EXPECT_EQ(compact(map.begin()->second), R"("replaced")");
  EXPECT_EQ(compact(*map.find_value("five.json")), "5");
  EXPECT_FALSE(map.find_value("bad\xef\xbf\xbd name"));
  EXPECT_FALSE(map.find_value("broken.json"));
  EXPECT_FALSE(map.find_value("half.tmp"));
  EXPECT_FALSE(map.find_value("sub.json"));
  // The markers come from the package folder only.
  EXPECT_EQ(markers_text(*package), R"([{"atMs":1500,"label":"Intro"},2500.5])");

  // Without a data folder the map is project.json's.
  fs::remove_all(data);
  package = read_package_files(folder);
  ASSERT_TRUE(package);
  ASSERT_EQ(package->project.data.size(), 3u);
  EXPECT_EQ(compact(package->project.data.begin()->second), R"([{"atMs":1500}])");
}

TEST(ReadPackageFiles, RecordingMetadataIsReadWhenPresent) {
  TempFolder temp;
  const fs::path folder = testing::copy_fixture_package(temp.path());
  const fs::path metadata = folder / "recording/metadata.json";
  const fs::path fixture = fs::path(KR_SOURCE_DIR) / "tests/fixtures/recording/two-recorders/metadata.json";
  write_text(metadata, read_text(fixture));
  auto package = read_package_files(folder);
  ASSERT_TRUE(package) << package.error().display();
  ASSERT_TRUE(package->recording);
  EXPECT_EQ(package->recording, *load_recording_metadata(fixture.parent_path()));
  EXPECT_EQ(package->recording->recorders.size(), 2u);
  EXPECT_EQ(package_recording_dir(*package), folder / "recording");

  write_text(metadata, "[]");
  package = read_package_files(folder);
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error().kind(), core::ProjectError::Kind::Json);
  EXPECT_EQ(package.error().path(), metadata);
}

}  // namespace
}  // namespace kr::project
