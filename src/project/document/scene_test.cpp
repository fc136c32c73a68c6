#include "project/document/scene.hpp"

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::edited;
using testing::error_of;

std::string scene(const Json& value) {
  return testing::round_trip(compact(value), deserialize_scene, serialize_scene);
}

constexpr const char* kScene = R"({"type": "recording", "id": "s1", "name": "Default"})";
constexpr const char* kEmptyLists =
    R"("zooms": [], "slices": [], "layouts": [], "masks": [], "voiceOvers": [])";

// `head` followed by the lists of a fresh scene and `tail`.
std::string with_empty_lists(std::string_view head, std::string_view tail = "}") {
  std::string text(head);
  text.append(kEmptyLists).append(tail);
  return text;
}

TEST(Scene, MinimalObjectWritesEveryNamedKey) {
  EXPECT_EQ(scene(testing::parse(kScene)),
            canonical(with_empty_lists(R"({"type": "recording", "id": "s1", "name": "Default",
              "index": 0, )")));
}

TEST(Scene, ExtensionKeysAndOtherExtrasFollowTheNamedKeysInOrder) {
  const char* text = R"({"krTracks": [{"id": "t", "clips": []}], "type": "recording",
    "id": "s1", "foo": 1.0, "name": "n", "index": 4294967295, "krChapters": [{"at": 5}],
    "masks": [{"id": "m", "sourceStartMs": 0, "sourceEndMs": 1, "type": "highlight"}]})";
  EXPECT_EQ(scene(testing::parse(text)),
            canonical(R"({"type": "recording", "id": "s1", "name": "n", "index": 4294967295,
              "zooms": [], "slices": [], "layouts": [],
              "masks": [{"id": "m", "sourceStartMs": 0.0, "sourceEndMs": 1.0,
                "isDisabled": false, "type": "highlight", "bounds": [], "blur": 32.0,
                "highlightMaskOpacity": 0.5}],
              "voiceOvers": [],
              "krTracks": [{"id": "t", "clips": []}], "foo": 1.0, "krChapters": [{"at": 5}]})"));
}

TEST(Scene, ReadingErrors) {
  struct Case {
    Json input;
    const char* error;
  };
  const Case cases[] = {
      {edited(kScene, {{"name", nullptr}}), "missing field `name`"},
      {testing::parse("{}"), "missing field `type`"},
      {edited(kScene, {{"index", "2.5"}}), "invalid type: floating point `2.5`, expected u32"},
      {edited(kScene, {{"index", "-1"}}), "invalid value: integer `-1`, expected u32"},
      {edited(kScene, {{"index", "4294967296"}}),
       "invalid value: integer `4294967296`, expected u32"},
      {edited(kScene, {{"index", R"("0")"}}), "invalid type: string \"0\", expected u32"},
      {edited(kScene, {{"masks", "null"}}), "invalid type: null, expected a sequence"},
      {edited(kScene, {{"slices", "[1]"}}), "invalid type: integer `1`, expected struct Slice"},
      {edited(kScene, {{"zooms", "[[]]"}}), "invalid type: sequence, expected struct Zoom"},
      {edited(kScene, {{"layouts", "[null]"}}), "invalid type: null, expected struct Layout"},
      {edited(kScene, {{"voiceOvers", "[true]"}}),
       "invalid type: boolean `true`, expected struct VoiceOver"},
      {edited(kScene, {{"type", "null"}}), "invalid type: null, expected a string"},
      {testing::parse("[]"), "invalid type: sequence, expected struct Scene"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(deserialize_scene(c.input)), c.error);
}

TEST(Scene, NewRecordingScene) {
  core::ScopedIdSource ids(core::sequential_id_source());
  EXPECT_EQ(compact(serialize_scene(new_recording_scene("Default", 0))),
            canonical(with_empty_lists(R"({"type": "recording", "id": "0123456789",
              "name": "Default", "index": 0, )")));
  EXPECT_EQ(new_recording_scene("Second", 3).id, "GHIJKLMNOP");
}

TEST(Scene, SerializeScenesInsertsTheList) {
  Json::object_t project;
  project["id"] = "p";
  serialize_scenes({*deserialize_scene(testing::parse(kScene))}, project);
  EXPECT_EQ(compact(Json(project)),
            canonical(with_empty_lists(R"({"id": "p", "scenes": [{"type": "recording", "id": "s1",
              "name": "Default", "index": 0, )", "}]}")));
}

}  // namespace
}  // namespace kr::project
