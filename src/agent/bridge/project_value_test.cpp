#include "agent/bridge/project_value.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../../../bench/bench_projects.hpp"
#include "agent/bridge/bridge_test_support.hpp"
#include "core/files.hpp"
#include "core/json/envelope.hpp"
#include "core/json/json_pointer.hpp"
#include "core/json/json_value.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/package/project_document.hpp"
#include "project/package/save_package.hpp"

namespace kr::agent {
namespace {

using core::Json;
using testing::at;
using testing::compact;

// A project as the editor holds it after opening `file` (an envelope).
project::Project opened(const std::string& file) {
  auto bytes = core::read_file(std::filesystem::path(KR_SOURCE_DIR) / file);
  EXPECT_TRUE(bytes) << file;
  auto envelope = core::read_envelope(bytes ? *bytes : "{}");
  EXPECT_TRUE(envelope) << file;
  auto project = project::deserialize_project(envelope ? std::move(envelope->json) : Json());
  EXPECT_TRUE(project) << file << ": " << (project ? "" : project.error().display());
  return project ? std::move(*project) : project::Project{};
}

void expect_round_trip(const project::Project& p, const std::string& what) {
  auto back = project_from_value(project_to_value(p));
  ASSERT_TRUE(back) << what << ": " << back.error();
  EXPECT_TRUE(core::json_identical(project::serialize_project(*back), project::serialize_project(p)))
      << what;
}

TEST(ProjectValue, RoundTripsEveryFixtureAndALargeProject) {
  for (const char* file : {"tests/fixtures/project/project-golden.json",
                           "tests/fixtures/project/Demo.kestrova/project.json",
                           "tests/fixtures/project/flat/project.json",
                           "tests/fixtures/project/flat/project.migrated.json"}) {
    expect_round_trip(opened(file), file);
  }
  project::Project large = bench::large_project(2000);
  large.lastSavedAt = core::Instant{1714557600, 1};
  large.extra["krFuture"] = Json::object({{"b", 1}, {"a", 2.5}});
  expect_round_trip(large, "large_project(2000)");
  expect_round_trip(testing::base_project(), "base_project");
}

// The view is the package file's document but for the envelope, the save
// time and the spelling of whole floats.
TEST(ProjectValue, DiffersFromTheSavedFileInExactlyThreePoints) {
  kr::test::TempFolder folder("bridge");
  project::PackageFiles package;
  package.project = opened("tests/fixtures/project/Demo.kestrova/project.json");
  package.project.lastSavedAt.reset();
  package.path = folder / "Demo.kestrova";
  std::filesystem::create_directories(package.path);
  ASSERT_TRUE(project::save_package(package));
  auto file = core::read_envelope(core::read_file(package.path / "project.json").value());
  ASSERT_TRUE(file);

  Json view = project_to_value(package.project);
  // 1. The file wraps the document and marks its dates; the view is bare.
  ASSERT_TRUE(file->meta);
  EXPECT_EQ(compact(file->meta->values),
            R"({"createdAt":["Date"],"updatedAt":["Date"],"lastSavedAt":["Date"]})");
  // 2. The file holds the time of the save; the view the stored save time.
  EXPECT_EQ(at(view, "/lastSavedAt"), "null");
  EXPECT_TRUE(file->json["lastSavedAt"].is_string());
  // 3. Whole floats are integers in the file only.
  EXPECT_EQ(at(view, "/config/cursor/size"), "48.0");
  EXPECT_EQ(at(file->json, "/config/cursor/size"), "48");
  EXPECT_EQ(at(view, "/config/styles/shadow/intensity"), at(file->json, "/config/styles/shadow/intensity"));

  view["lastSavedAt"] = file->json["lastSavedAt"];
  core::integerize_json_numbers(view);
  EXPECT_TRUE(core::json_identical(view, file->json));
}

TEST(ProjectValue, ReadsBackWithoutTheAdjustmentsOfOpening) {
  project::Project p = testing::base_project();
  p.config.cursor.size = 10;  // an older file's scale would be multiplied on opening
  auto back = project_from_value(project_to_value(p));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->config.cursor.size, 10);
  // A layout without a cutout position gets none added.
  EXPECT_TRUE(back->scenes[0].layouts[0].cutoutCamera.empty());
}

TEST(ProjectValue, PointersNameTheSettings) {
  const Json view = project_to_value(testing::base_project());
  EXPECT_EQ(core::json_pointer_find(view, ""), &view);
  const Json* config = core::json_pointer_find(view, "/config");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(compact(*config), compact(project::serialize_config(project::default_config())));
  EXPECT_EQ(at(view, "/config/cursor/set/id"), R"("macos-tahoe")");
  EXPECT_EQ(at(view, "/scenes/0/zooms/0/id"), R"("z1")");
  EXPECT_EQ(at(view, "config"), "absent");
}

TEST(ProjectValue, TheViewIsTheCallersOwn) {
  project::Project p = testing::base_project();
  Json view = project_to_value(p);
  view["name"] = "changed";
  view["scenes"].clear();
  EXPECT_EQ(p.name, "Demo");
  EXPECT_EQ(p.scenes.size(), 1u);
}

}  // namespace
}  // namespace kr::agent
