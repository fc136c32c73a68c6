#include "project/flat/migrate.hpp"

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::parse;

// The first identifier of a fresh sequential source.
constexpr const char* kFreshId = "0123456789";

std::vector<Json> entries(std::string_view text) {
  Json array = parse(text);
  return std::vector<Json>(array.begin(), array.end());
}

// Migrates the entries of `text` with `migrate` and writes the records back,
// with identifiers drawn from a fresh sequential source.
template <class T>
std::string migrated(std::vector<T> (*migrate)(const std::vector<Json>&), Json (*write)(const T&),
                     std::string_view text) {
  core::ScopedIdSource ids(core::sequential_id_source());
  Json out = Json::array();
  for (const T& item : migrate(entries(text))) out.push_back(write(item));
  return compact(out);
}

struct Case {
  const char* entries;
  const char* records;
};

TEST(MigrateFlatEntries, TimeRanges) {
  struct RangeCase {
    const char* entry;
    std::optional<std::pair<double, double>> range;
  };
  const RangeCase cases[] = {
      {R"({"startTime": 1000})", {{1000, 1000}}},
      {R"({"sourceStartMs": 0, "sourceEndMs": 500})", {{0, 500}}},
      {R"({"startTime": 5, "sourceStartMs": 1, "sourceEndMs": 9})", {{5, 9}}},
      {R"({"startTime": 5, "endTime": "7", "sourceEndMs": 8})", {{5, 8}}},
      {R"({"startTime": null, "sourceStartMs": 3.5})", {{3.5, 3.5}}},
      {R"({"startTime": 10, "endTime": 2})", {{10, 2}}},
      {R"({"startTime": "1000", "endTime": 2000})", std::nullopt},
      {R"({"endTime": 2000})", std::nullopt},
      {R"([1000, 2000])", std::nullopt},
      {"1000", std::nullopt},
  };
  for (const RangeCase& c : cases) EXPECT_EQ(read_time_range(parse(c.entry)), c.range) << c.entry;
}

TEST(MigrateFlatEntries, Zooms) {
  const Case cases[] = {
      {R"([{"startTime": 1000}])",
       R"([{"id": "0123456789", "zoom": 2.0, "type": "follow-click-groups", "isDisabled": false,
            "sourceStartMs": 1000.0, "sourceEndMs": 1000.0, "hasInstantAnimation": false}])"},
      {R"([{"sourceStartMs": 0, "sourceEndMs": 500, "id": "z1", "type": "manual", "zoom": 3,
            "manualZoomArea": {"x": 0.2, "y": 0.2, "width": 0.4, "height": 0.2},
            "isDisabled": true, "hasInstantAnimation": true, "presentation": "x", "note": 1}])",
       R"([{"id": "z1", "zoom": 3.0, "type": "manual", "manualTargetPoint": {"x": 0.4, "y": 0.30000000000000004},
            "isDisabled": true, "sourceStartMs": 0.0, "sourceEndMs": 500.0,
            "hasInstantAnimation": true}])"},
      // A readable target point comes before the area; kinds that do not fit
      // take their defaults.
      {R"([{"startTime": 1, "endTime": 2, "id": 7, "type": null, "zoom": "2.5",
            "manualTargetPoint": [0.75, 0.25], "manualZoomArea": [0, 0, 1, 1],
            "isDisabled": "yes"}])",
       R"([{"id": "0123456789", "zoom": 2.0, "type": "follow-click-groups",
            "manualTargetPoint": {"x": 0.75, "y": 0.25}, "isDisabled": false,
            "sourceStartMs": 1.0, "sourceEndMs": 2.0, "hasInstantAnimation": false}])"},
      {R"([{"startTime": 1, "manualTargetPoint": {"x": 1}, "manualZoomArea": [0, 0, 1, 1]}])",
       R"([{"id": "0123456789", "zoom": 2.0, "type": "follow-click-groups",
            "manualTargetPoint": {"x": 0.5, "y": 0.5}, "isDisabled": false,
            "sourceStartMs": 1.0, "sourceEndMs": 1.0, "hasInstantAnimation": false}])"},
      // Entries without a range are dropped.
      {R"([{"startTime": "1000"}, "zoom", null, {"id": "z"}])", "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(migrated(migrate_flat_zooms, serialize_zoom, c.entries), canonical(c.records))
        << c.entries;
  }
}

// The parts of a written layout that the migration sets.
std::string layout_summary(std::string_view text) {
  Json out = Json::array();
  for (const Json& layout : parse(text)) {
    out.push_back({{"id", layout["id"]},
                   {"type", layout["type"]},
                   {"range", {layout["sourceStartMs"], layout["sourceEndMs"]}},
                   {"isDisabled", layout["isDisabled"]},
                   {"at", layout["cameraOverlay"]["overlayCameraPosition01"]}});
  }
  return compact(out);
}

TEST(MigrateFlatEntries, Layouts) {
  // One whole record: the constructor's layout with the entry's id and the
  // bubble's position in place.
  EXPECT_EQ(migrated(migrate_flat_layouts, serialize_layout,
                     R"([{"id": "c1", "type": "only-camera", "startTime": 0, "endTime": 3000,
                          "cameraPositionPoint": [0.1, 0.9], "cameraSize": 0.5, "extra": 1}])"),
            canonical(R"([{"id": "c1", "sourceStartMs": 0.0, "sourceEndMs": 3000.0, "version": 2,
              "type": "fullscreen-camera", "isDisabled": false,
              "cameraOverlay": {"overlayCameraPosition01": {"x": 0.0, "y": 1.0}},
              "splitScreen": {}, "fullscreenCamera": {}, "screenOnly": {},
              "cutoutCamera": {"cutoutCameraPositionX01": 1}}])"));
  const Case cases[] = {
      {R"([{"type": "only-screen", "sourceStartMs": 15000, "sourceEndMs": 18000,
            "cameraPositionPoint": {"x": 0.1, "y": 0.1}, "isDisabled": true}])",
       R"([{"id": "0123456789", "type": "screen-only", "range": [15000.0, 18000.0],
            "isDisabled": true, "at": {"x": 0.0, "y": 0.0}}])"},
      // The current form's own name, other texts and other kinds give the
      // camera overlay; the centre snaps to the bottom right corner.
      {R"([{"id": "c3", "type": "screen-only", "startTime": 4, "endTime": 5,
            "cameraPositionPoint": {"x": 0.5, "y": 0.5}},
           {"id": "c4", "type": "Only-Camera", "startTime": 6, "cameraPositionPoint": [0.4, 0.2]},
           {"id": "c5", "type": 3, "startTime": 7, "cameraPositionPoint": "left",
            "isDisabled": 1}])",
       R"([{"id": "c3", "type": "camera-overlay", "range": [4.0, 5.0], "isDisabled": false,
            "at": {"x": 1.0, "y": 1.0}},
           {"id": "c4", "type": "camera-overlay", "range": [6.0, 6.0], "isDisabled": false,
            "at": {"x": 0.5, "y": 0.0}},
           {"id": "c5", "type": "camera-overlay", "range": [7.0, 7.0], "isDisabled": false,
            "at": {"x": 1.0, "y": 1.0}}])"},
      {R"([{"id": "c6", "type": "only-camera"}])", "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_summary(migrated(migrate_flat_layouts, serialize_layout, c.entries)),
              canonical(c.records))
        << c.entries;
  }
}

TEST(MigrateFlatEntries, Masks) {
  const Case cases[] = {
      {R"([{"id": "m1", "type": "highlight", "startTime": 5000, "endTime": 8000,
            "bounds": [[100, 120, 640, 200], {"x": 800, "y": 40, "width": 300, "height": 90}],
            "highlightMaskOpacity": 0.7, "blur": 10, "isDisabled": true, "note": "x"}])",
       R"([{"id": "m1", "sourceStartMs": 5000.0, "sourceEndMs": 8000.0, "isDisabled": true,
            "type": "highlight",
            "bounds": [{"x": 100.0, "y": 120.0, "width": 640.0, "height": 200.0},
                       {"x": 800.0, "y": 40.0, "width": 300.0, "height": 90.0}],
            "blur": 10.0, "highlightMaskOpacity": 0.7}])"},
      // One bad rectangle drops them all; other types blur.
      {R"([{"type": "Highlight", "sourceStartMs": 1, "sourceEndMs": 2,
            "bounds": [[10, 10, 200, 40], "whole screen"], "blur": "12"},
           {"startTime": 3, "bounds": {"x": 0, "y": 0, "width": 1, "height": 1},
            "highlightMaskOpacity": null}])",
       R"([{"id": "0123456789", "sourceStartMs": 1.0, "sourceEndMs": 2.0, "isDisabled": false,
            "type": "sensitive-data", "bounds": [], "blur": 32.0, "highlightMaskOpacity": 0.5},
           {"id": "GHIJKLMNOP", "sourceStartMs": 3.0, "sourceEndMs": 3.0, "isDisabled": false,
            "type": "sensitive-data", "bounds": [], "blur": 32.0, "highlightMaskOpacity": 0.5}])"},
      {R"([{"id": "m3", "type": "highlight", "bounds": [[0, 0, 10, 10]]}])", "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(migrated(migrate_flat_masks, serialize_mask, c.entries), canonical(c.records))
        << c.entries;
  }
}

TEST(MigrateFlatEntries, VoiceOvers) {
  const Case cases[] = {
      {R"([{"id": "v1", "startTime": 2000, "endTime": 9000, "voiceoverDurationMs": 5400,
            "fileName": "vo.m4a", "volume": 0.9, "timeScale": 1.1, "isDisabled": true,
            "source": {"type": "kokoro", "voiceId": "af"}, "attachMode": "time",
            "hideRecording": false, "krLayer": 3, "note": 1}])",
       R"([{"id": "v1", "sourceStartMs": 2000.0, "voiceoverDurationMs": 5400.0,
            "isDisabled": true, "fileName": "vo.m4a", "timeScale": 1.1, "volume": 0.9,
            "source": {"type": "kokoro", "voiceId": "af"}, "attachMode": "time",
            "hideRecording": false}])"},
      {R"([{"sourceStartMs": 45000}, {"startTime": 1, "source": null, "fileName": 3}])",
       R"([{"id": "0123456789", "sourceStartMs": 45000.0, "voiceoverDurationMs": 0.0,
            "isDisabled": false, "fileName": "", "timeScale": 1.0, "volume": 1.0,
            "source": {"type": "microphone"}, "attachMode": "first-frame",
            "hideRecording": true},
           {"id": "GHIJKLMNOP", "sourceStartMs": 1.0, "voiceoverDurationMs": 0.0,
            "isDisabled": false, "fileName": "", "timeScale": 1.0, "volume": 1.0,
            "source": null, "attachMode": "first-frame", "hideRecording": true}])"},
      {R"([{"id": "v3", "fileName": "lost.m4a", "endTime": 5}, {"startTime": "1"}, 7])", "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(migrated(migrate_flat_voice_overs, serialize_voice_over, c.entries),
              canonical(c.records))
        << c.entries;
  }
}

// A flat document with the given scenes and meta around an empty configuration.
Json flat_document(const char* scenes, const char* tail = "") {
  return parse(std::string(R"({"id": "p", "name": "n", "version": "3.0.0",
    "createdAt": "2024-01-01T00:00:00Z", "updatedAt": "2024-01-02T00:00:00Z",
    "config": {}, "scenes": )") +
               scenes + tail + "}");
}

Project read(Json document) {
  auto flat = deserialize_flat_project(std::move(document));
  EXPECT_TRUE(flat) << flat.error().message;
  return flat ? migrate_flat_project(std::move(*flat)) : Project{};
}

TEST(MigrateFlatProject, ScenesTakeTheirLayoutsFromOneList) {
  core::ScopedIdSource ids(core::sequential_id_source());
  Project project = read(flat_document(R"([
    {"id": "a", "name": "A", "type": "screen", "sessionIndex": 2,
     "layouts": [{"id": "l", "startTime": 1}], "cameraModes": [{"id": "c", "startTime": 1}],
     "resolvedTypingSpeedIncreaseSuggestions": [{"startTime": 1}, 2], "note": true},
    {"id": "b", "name": "B", "type": "recording", "layouts": [],
     "cameraModes": [{"id": "c", "startTime": 1}]},
    {"id": "c", "name": "C", "type": "recording", "layouts": null,
     "cameraModes": [{"id": "c", "startTime": 1}]},
    {"id": "d", "name": "D", "type": "recording", "resolvedTypingSpeedIncreaseSuggestions": []}])"));
  ASSERT_EQ(project.scenes.size(), 4u);
  auto layout_ids = [](const Scene& scene) {
    std::string ids;
    for (const Layout& layout : scene.layouts) ids += layout.id;
    return ids;
  };
  EXPECT_EQ(layout_ids(project.scenes[0]), "l");
  EXPECT_EQ(layout_ids(project.scenes[1]), "");
  EXPECT_EQ(layout_ids(project.scenes[2]), "c");
  EXPECT_EQ(layout_ids(project.scenes[3]), "");
  const Scene& first = project.scenes[0];
  EXPECT_EQ(first.type, "recording");
  EXPECT_EQ(first.index, 2u);
  EXPECT_EQ(compact(first.extra.to_json()), canonical(R"({"note": true,
              "resolvedTypingSpeedIncreaseSuggestions": [{"startTime": 1}, 2]})"));
  EXPECT_TRUE(project.scenes[3].extra.empty());
}

// A flat scene may hold keys the current scene names ("zooms", "index"); they
// are left out, or they would replace the migrated values when the scene is
// written and the document would change on its next read.
TEST(MigrateFlatProject, SceneExtrasNeverShadowSceneKeys) {
  core::ScopedIdSource ids(core::sequential_id_source());
  Project project = read(flat_document(R"([
    {"id": "a", "name": "A", "type": "screen", "sessionIndex": 2,
     "zoomRanges": [{"id": "z", "startTime": 1200, "endTime": 4800, "zoom": 2}],
     "zooms": [{"id": "stale", "zoom": 3}], "index": 9, "note": 1}])"));
  ASSERT_EQ(project.scenes.size(), 1u);
  const Scene& scene = project.scenes[0];
  EXPECT_EQ(scene.index, 2u);
  ASSERT_EQ(scene.zooms.size(), 1u);
  EXPECT_EQ(scene.zooms[0].id, "z");
  EXPECT_EQ(compact(scene.extra.to_json()), R"({"note":1})");
  const std::string written = compact(serialize_project(project));
  EXPECT_EQ(compact(serialize_project(deserialize_current_project(parse(written)).value())), written);
}

TEST(MigrateFlatProject, ProjectLevel) {
  core::ScopedIdSource ids(core::sequential_id_source());
  // No scenes: one new default scene. The meta gives only the recording
  // flags; the flat "version" and "data" keys are not carried over.
  Project project = read(flat_document(
      "[]", R"(, "meta": {"other": 1, "recordingFlags": ["a"]}, "data": {"x": 1}, "z": [1])"));
  EXPECT_EQ(project.version, "4.0.0");
  ASSERT_EQ(project.scenes.size(), 1u);
  EXPECT_EQ(compact(serialize_scene(project.scenes[0])),
            canonical(R"({"type": "recording", "id": "0123456789", "name": "Default", "index": 0,
              "zooms": [], "slices": [], "layouts": [], "masks": [], "voiceOvers": []})"));
  EXPECT_EQ(compact(project.data.to_json()), R"({"recordingFlags":["a"]})");
  EXPECT_EQ(compact(project.extra.to_json()), R"({"z":[1]})");
  EXPECT_FALSE(project.lastSavedAt);

  const std::pair<const char*, const char*> flags[] = {
      {"", R"({"recordingFlags":[]})"},
      {R"(, "meta": {"recordingFlags": null})", R"({"recordingFlags":null})"},
      {R"(, "meta": {"recordingFlags": {"camera": true}})",
       R"({"recordingFlags":{"camera":true}})"},
  };
  for (const auto& [tail, data] : flags) {
    EXPECT_EQ(compact(read(flat_document("[]", tail)).data.to_json()), data) << tail;
  }
}

}  // namespace
}  // namespace kr::project
