#include "project/package/project_document.hpp"

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/id.hpp"
#include "core/json/envelope.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::edited;
using testing::parse;

// A small current-form document with the default configuration.
Json current_document() {
  Json document = parse(R"({"version": "4.0.0", "id": "p1", "name": "Demo",
    "createdAt": "2024-05-01T12:00:00+02:00", "updatedAt": "2024-05-01 12:00:00.25Z"})");
  document["config"] = serialize_config(default_config());
  document["scenes"] = Json::array();
  return document;
}

// The written document with its configuration left out, to keep expectations short.
std::string read_without_config(Json document) {
  auto project = deserialize_project(std::move(document));
  if (!project) return project.error().display();
  Json written = serialize_project(*project);
  written["config"] = "...";
  return compact(written);
}

constexpr const char* kDemoHead = R"("id": "p1", "name": "Demo",
  "createdAt": "2024-05-01T10:00:00Z", "updatedAt": "2024-05-01T12:00:00.250Z")";

std::string demo_written(const char* version, const char* tail) {
  return canonical(std::string("{\"version\": \"") + version + "\", " + kDemoHead +
                   R"(, "lastSavedAt": null, "config": "...", "scenes": [], "data": {})" + tail +
                   "}");
}

TEST(Project, CanonicalFileRoundTripsByteForByte) {
  auto file = core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/project-golden.json");
  ASSERT_TRUE(file);
  auto envelope = core::read_envelope(*file);
  ASSERT_TRUE(envelope) << envelope.error().display();
  EXPECT_EQ(project_version(envelope->json), "4.0.0");
  auto project = deserialize_project(std::move(envelope->json));
  ASSERT_TRUE(project) << project.error().display();
  EXPECT_EQ(project->lastSavedAt->nanos, 123456789u);
  ASSERT_EQ(project->scenes.size(), 1u);
  EXPECT_EQ(project->scenes[0].extra.size(), 2u);  // krTracks, krChapters
  const std::string_view dates[] = {"createdAt", "updatedAt", "lastSavedAt"};
  auto written = core::encode_document_file(serialize_project(*project), dates);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, *file);
}

TEST(Project, VersionDetectionPicksTheRoad) {
  struct Case {
    Json document;
    const char* detected;
    std::string outcome;  // the written document without config, or the error
  };
  const Case cases[] = {
      {edited(current_document(), {{"version", R"("4.2.1")"}}), "4.2.1", demo_written("4.2.1", "")},
      {edited(current_document(), {{"version", R"("4")"}}), "4", demo_written("4", "")},
      {edited(current_document(), {{"version", R"("4.")"}}), "4.", demo_written("4.", "")},
      {edited(current_document(), {{"version", R"("5.0.0")"}}), "5.0.0",
       "unsupported project version 5.0.0"},
      {edited(current_document(), {{"version", R"("")"}}), "", "unsupported project version "},
      {edited(current_document(), {{"version", R"("03.0")"}}), "03.0",
       "unsupported project version 03.0"},
      {edited(current_document(), {{"version", R"("40.1")"}}), "40.1",
       "unsupported project version 40.1"},
      {edited(current_document(), {{"version", R"(" 4.0")"}}), " 4.0",
       "unsupported project version  4.0"},
      // Without a version string the configuration decides.
      {edited(current_document(), {{"version", nullptr}}), "4.0.0",
       "superjson: missing field `version`"},
      {edited(current_document(), {{"version", "4"}}), "4.0.0",
       "superjson: invalid type: integer `4`, expected a string"},
      {edited(current_document(), {{"version", "null"}}), "4.0.0",
       "superjson: invalid type: null, expected a string"},
      // Members are read in document order: a bad value comes before a missing key.
      {parse(R"({"config": {"crop": null}})"), "4.0.0",
       "superjson: invalid type: null, expected struct CropConfig"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(project_version(c.document), c.detected) << compact(c.document);
    EXPECT_EQ(read_without_config(c.document), c.outcome) << compact(c.document);
  }
  // The flat form is told by the configuration's keys.
  const char* flat[] = {R"({"config": {"recordingCrop": null, "crop": {}}})",
                        R"({"config": {}})",
                        R"({"config": []})",
                        R"({"version": 4.0, "config": {"recordingCrop": 1}})",
                        R"({})",
                        "null"};
  for (const char* text : flat) EXPECT_EQ(project_version(parse(text)), "3.0.0") << text;
}

// The document the preset loader builds around a flat configuration.
Json preset_document(const char* config) {
  Json document = parse(R"({"id": "x", "name": "x", "createdAt": "2020-01-01T00:00:00.000Z",
    "updatedAt": "2020-01-01T00:00:00.000Z", "lastSavedAt": "2020-01-01T00:00:00.000Z"})");
  document["config"] = parse(config);
  document["scenes"] = Json::array();
  return document;
}

TEST(Project, FlatRoadReadsAndMigrates) {
  struct Case {
    Json document;
    const char* detected;
  };
  const Case cases[] = {
      {preset_document(R"({"cursorSize": 2, "recordingCrop": [0, 0, 1, 1]})"), "3.0.0"},
      {preset_document(R"({"recordingCrop": null, "crop": {}})"), "3.0.0"},
      {preset_document("{}"), "3.0.0"},
      {edited(preset_document("{}"), {{"version", R"("3.2.1")"}}), "3.2.1"},
      {edited(preset_document(R"({"crop": {}})"), {{"version", R"("3")"}}), "3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(project_version(c.document), c.detected) << compact(c.document);
    auto project = deserialize_project(c.document);
    ASSERT_TRUE(project) << project.error().display();
    EXPECT_EQ(project->version, "4.0.0");
    EXPECT_EQ(project->id, "x");
    EXPECT_EQ(project->name, "x");
    EXPECT_EQ(core::format_rfc3339(project->createdAt), "2020-01-01T00:00:00Z");
    ASSERT_TRUE(project->lastSavedAt);
    EXPECT_FALSE(project->extra.find_value("version"));
    // Written, it is a current document that reads back the same.
    const Json written = serialize_project(*project);
    auto again = deserialize_project(written);
    ASSERT_TRUE(again) << again.error().display();
    EXPECT_EQ(compact(serialize_project(*again)), compact(written));
  }
  // A structured preset configuration is detected as current and lacks a version.
  Json structured = preset_document("{}");
  structured["config"] = serialize_config(default_config());
  EXPECT_EQ(read_without_config(structured), "superjson: missing field `version`");
}

TEST(Project, FlatRoadErrors) {
  struct Case {
    Json document;
    const char* error;
  };
  const Case cases[] = {
      {parse(R"([1, 2])"), "invalid type: sequence, expected struct Project"},
      {parse(R"("4.0.0")"), "invalid type: string \"4.0.0\", expected struct Project"},
      {parse("null"), "invalid type: null, expected struct Project"},
      {parse(R"({"config": {"recordingCrop": 1}})"), "invalid type: integer `1`, expected struct Rect"},
      {parse(R"({"config": {}})"), "missing field `id`"},
      {edited(preset_document("{}"), {{"id", nullptr}, {"name", nullptr}}), "missing field `id`"},
      {edited(preset_document("{}"), {{"updatedAt", nullptr}}), "missing field `updatedAt`"},
      {edited(preset_document("{}"), {{"config", nullptr}}), "missing field `config`"},
      {edited(preset_document("{}"), {{"scenes", nullptr}}), "missing field `scenes`"},
      {edited(preset_document("{}"), {{"version", R"("3.0")"}, {"config", "[]"}}),
       "invalid type: sequence, expected struct Config"},
      {preset_document(R"({"cursorSize": "big"})"), "invalid type: string \"big\", expected f64"},
      {edited(preset_document("{}"), {{"meta", "null"}}), "invalid type: null, expected a map"},
      {edited(preset_document("{}"), {{"scenes", "{}"}}), "invalid type: map, expected a sequence"},
      {edited(preset_document("{}"), {{"scenes", R"(["s"])"}}),
       "invalid type: string \"s\", expected struct Scene"},
      {edited(preset_document("{}"), {{"scenes", R"([{"id": "s", "name": "n"}])"}}),
       "missing field `type`"},
      {edited(preset_document("{}"), {{"lastSavedAt", R"("2020-13-01T00:00:00Z")"}}),
       "input is out of range"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_without_config(c.document), std::string("superjson: ") + c.error)
        << compact(c.document);
  }
}

TEST(Project, CurrentRoadKeysAndErrors) {
  struct Case {
    Json document;
    std::string outcome;
  };
  const Case cases[] = {
      {edited(current_document(), {{"lastSavedAt", "null"}}), demo_written("4.0.0", "")},
      {edited(current_document(), {{"lastSavedAt", R"("2024-05-03T00:00:00.000001+00:00")"}}),
       canonical(std::string(R"({"version": "4.0.0", )") + kDemoHead +
                 R"(, "lastSavedAt": "2024-05-03T00:00:00.000001Z", "config": "...",
                   "scenes": [], "data": {}})")},
      {edited(current_document(), {{"data", R"({"b": 1.5, "a": [1]})"}}),
       canonical(std::string(R"({"version": "4.0.0", )") + kDemoHead +
                 R"(, "lastSavedAt": null, "config": "...", "scenes": [],
                   "data": {"b": 1.5, "a": [1]}})")},
      {edited(current_document(), {{"data", "null"}}),
       "superjson: invalid type: null, expected a map"},
      {edited(current_document(), {{"scenes", "{}"}}),
       "superjson: invalid type: map, expected a sequence"},
      {edited(current_document(), {{"scenes", "[1]"}}),
       "superjson: invalid type: integer `1`, expected struct Scene"},
      {edited(current_document(), {{"scenes", R"([{"type": "recording", "id": "s"}])"}}),
       "superjson: missing field `name`"},
      {edited(current_document(), {{"config", "[]"}}),
       "superjson: invalid type: sequence, expected struct Config"},
      {edited(current_document(), {{"config", "{}"}}), "superjson: missing field `crop`"},
      {edited(current_document(), {{"createdAt", nullptr}, {"id", nullptr}}),
       "superjson: missing field `id`"},
      {edited(current_document(), {{"scenes", nullptr}, {"updatedAt", nullptr}}),
       "superjson: missing field `updatedAt`"},
      {edited(current_document(), {{"updatedAt", R"("2024-05-01")"}}),
       "superjson: premature end of input"},
      {edited(current_document(), {{"createdAt", "0"}}),
       "superjson: invalid type: integer `0`, expected an RFC 3339 formatted date and time "
       "string"},
      {edited(current_document(), {{"name", "false"}}),
       "superjson: invalid type: boolean `false`, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_without_config(c.document), c.outcome);
}

// Times and stretches no recording can hold are refused with the field and
// its place; the largest a recording could hold still opens.
TEST(Project, ValuesNoRecordingCanHoldAreRefused) {
  auto file = core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/project-golden.json");
  ASSERT_TRUE(file);
  auto golden = core::read_envelope(*file);
  ASSERT_TRUE(golden) << golden.error().display();
  struct Case {
    const char* pointer;
    double value;
    std::string error;  // empty: the project opens
  };
  const Case cases[] = {
      {"/scenes/0/slices/0/sourceEndMs", 1e15,
       "superjson: the field `sourceEndMs` of scenes.0.slices.0 is 1e+15 ms, longer than any recording (a "
       "project's times are at most 10000000000 ms); the project was not opened"},
      {"/scenes/0/zooms/0/sourceEndMs", 1e308, "`sourceEndMs` of scenes.0.zooms.0 is 1e+308 ms"},
      {"/scenes/0/slices/0/sourceStartMs", -1e15, "`sourceStartMs` of scenes.0.slices.0 is -1e+15 ms"},
      {"/scenes/0/slices/0/krTransition/durationMs", 1e300, "`durationMs` of scenes.0.slices.0.krTransition"},
      {"/scenes/0/slices/0/timeScale", 1e308, "`timeScale` of scenes.0.slices.0 is 1e+308"},
      {"/scenes/0/slices/0/sourceEndMs", 1e10, ""},
      {"/scenes/0/slices/0/timeScale", 1e4, ""},
  };
  for (const Case& c : cases) {
    Json document = golden->json;
    document[Json::json_pointer(c.pointer)] = c.value;
    auto project = deserialize_project(std::move(document));
    if (c.error.empty()) {
      EXPECT_TRUE(project) << c.pointer << ": " << project.error().display();
    } else {
      ASSERT_FALSE(project) << c.pointer;
      EXPECT_NE(project.error().display().find(c.error), std::string::npos) << project.error().display();
    }
  }
}

TEST(Project, TopLevelExtrasFollowDataInReadingOrder) {
  Json document = parse(R"({"first": 1, "version": "4.0.0"})");
  const Json base = current_document();
  for (const auto& [key, value] : base.items()) {
    if (key == "version") continue;
    document[key] = value;
    if (key == "name") document["middle"] = parse(R"({"keep": [1.0, 2]})");
  }
  document["Data"] = "not the data key";
  EXPECT_EQ(read_without_config(document),
            demo_written("4.0.0", R"(, "first": 1, "middle": {"keep": [1.0, 2]},
              "Data": "not the data key")"));
}

TEST(Project, NormalisationOfCursorSizes) {
  struct Case {
    double stored;
    double read;
  };
  const Case cases[] = {
      {12, 192}, {12.5, 12.5}, {3, 48}, {1, 16}, {0.76, 12.16}, {0.75, 0.75},
      {0.5, 0.5}, {0, 0},      {-2, -2}, {48, 48}, {192, 192},
  };
  for (const Case& c : cases) {
    Json document = current_document();
    document["config"]["cursor"]["size"] = c.stored;
    auto project = deserialize_project(std::move(document));
    ASSERT_TRUE(project) << project.error().display();
    EXPECT_DOUBLE_EQ(project->config.cursor.size, c.read) << c.stored;
    // A saved document read again keeps its size.
    auto again = deserialize_project(serialize_project(*project));
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(again->config.cursor.size, c.read) << c.stored;
  }
}

TEST(Project, NormalisationAddsTheCutoutPosition) {
  Json document = current_document();
  document["scenes"] = parse(R"([{"type": "recording", "id": "s", "name": "n", "layouts": [
      {"id": "a", "sourceStartMs": 0, "sourceEndMs": 1, "type": "cutout-camera"},
      {"id": "b", "sourceStartMs": 0, "sourceEndMs": 1, "type": "t",
       "cutoutCamera": {"other": true}},
      {"id": "c", "sourceStartMs": 0, "sourceEndMs": 1, "type": "t",
       "cutoutCamera": {"cutoutCameraPositionX01": 0.2}},
      {"id": "d", "sourceStartMs": 0, "sourceEndMs": 1, "type": "t",
       "cutoutCamera": {"cutoutCameraPositionX01": null}}]},
    {"type": "recording", "id": "s2", "name": "n2", "layouts": [
      {"id": "e", "sourceStartMs": 0, "sourceEndMs": 1, "type": "t"}]}])");
  auto project = deserialize_project(std::move(document));
  ASSERT_TRUE(project) << project.error().display();
  std::vector<std::string> maps;
  for (const Scene& scene : project->scenes) {
    for (const Layout& layout : scene.layouts) maps.push_back(compact(layout.cutoutCamera.to_json()));
  }
  EXPECT_EQ(maps, (std::vector<std::string>{
                      R"({"cutoutCameraPositionX01":1})",
                      R"({"other":true,"cutoutCameraPositionX01":1})",
                      R"({"cutoutCameraPositionX01":0.2})",
                      R"({"cutoutCameraPositionX01":null})",
                      R"({"cutoutCameraPositionX01":1})",
                  }));
}

// A flat package document goes through the envelope reader, the project
// reader with its migration and normalisation, and the document writer; the
// file it gives is the current form, and reads back unchanged.
TEST(Project, FlatFixtureMigratesToTheGolden) {
  auto file = core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/flat/project.json");
  auto golden = core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/flat/project.migrated.json");
  ASSERT_TRUE(file && golden);
  auto envelope = core::read_envelope(*file);
  ASSERT_TRUE(envelope) << envelope.error().display();
  EXPECT_EQ(project_version(envelope->json), "3.0.0");

  core::ScopedIdSource ids(core::sequential_id_source());
  auto project = deserialize_project(std::move(envelope->json));
  ASSERT_TRUE(project) << project.error().display();
  const std::string_view dates[] = {"createdAt", "updatedAt", "lastSavedAt"};
  auto written = core::encode_document_file(serialize_project(*project), dates);
  ASSERT_TRUE(written) << written.error().display();
  EXPECT_EQ(*written, *golden);

  auto again = core::read_envelope(*written);
  ASSERT_TRUE(again);
  EXPECT_EQ(project_version(again->json), "4.0.0");
  auto reread = deserialize_project(std::move(again->json));
  ASSERT_TRUE(reread) << reread.error().display();
  auto rewritten = core::encode_document_file(serialize_project(*reread), dates);
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(*rewritten, *golden);
}

}  // namespace
}  // namespace kr::project
