#include "project/flat/flat_project.hpp"

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::compact;
using testing::error_of;

TEST(FlatScenes, ReadLooseListsAsStored) {
  auto scenes = deserialize_flat_scenes(testing::parse(R"([
    {"id": "a", "name": "A", "type": "recording", "layouts": null,
     "zoomRanges": [1, "x", {"a": 2}, 1.0], "other": [true],
     "slices": [{"id": "s", "timeScale": 1, "sourceStartMs": 0, "sourceEndMs": 5, "volume": 1,
       "systemAudioVolume": 1, "externalDeviceAudioVolume": 1, "hideCursor": false,
       "disableSmoothMouseMovement": false}]},
    {"sessionIndex": 2, "id": "b", "name": "B", "type": "recording", "layouts": [],
     "cameraModes": [{"mode": 1}], "masks": [null], "voiceOvers": [{}],
     "resolvedTypingSpeedIncreaseSuggestions": ["q"]}])"));
  ASSERT_TRUE(scenes) << scenes.error().message;
  ASSERT_EQ(scenes->size(), 2u);
  const FlatScene& a = (*scenes)[0];
  EXPECT_EQ(a.sessionIndex, 0u);
  EXPECT_FALSE(a.layouts);
  EXPECT_FALSE(a.cameraModes);
  EXPECT_EQ(compact(Json(a.zoomRanges)), R"([1,"x",{"a":2},1.0])");
  ASSERT_EQ(a.slices.size(), 1u);
  EXPECT_EQ(a.slices[0].sourceEndMs, 5);
  EXPECT_EQ(compact(a.extra.to_json()), R"({"other":[true]})");
  EXPECT_TRUE(a.masks.empty() && a.voiceOvers.empty());
  const FlatScene& b = (*scenes)[1];
  EXPECT_EQ(b.sessionIndex, 2u);
  ASSERT_TRUE(b.layouts);
  EXPECT_TRUE(b.layouts->empty());
  ASSERT_TRUE(b.cameraModes);
  EXPECT_EQ(compact(Json(*b.cameraModes)), R"([{"mode":1}])");
  EXPECT_EQ(compact(Json(b.masks)), "[null]");
  EXPECT_EQ(compact(Json(b.voiceOvers)), "[{}]");
  EXPECT_EQ(compact(Json(b.resolvedTypingSpeedIncreaseSuggestions)), R"(["q"])");
}

TEST(FlatScenes, ReadingErrors) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {R"({"id": "a"})", "invalid type: map, expected a sequence"},
      {R"(["a"])", "invalid type: string \"a\", expected struct Scene"},
      {R"([{"type": "t"}])", "missing field `id`"},
      {R"([{"id": "a", "name": "n"}])", "missing field `type`"},
      {R"([{"id": "a", "name": "n", "type": "t", "masks": null}])",
       "invalid type: null, expected a sequence"},
      {R"([{"id": "a", "name": "n", "type": "t", "zoomRanges": {}}])",
       "invalid type: map, expected a sequence"},
      {R"([{"id": "a", "name": "n", "type": "t", "cameraModes": 1}])",
       "invalid type: integer `1`, expected a sequence"},
      {R"([{"id": "a", "name": "n", "type": "t", "sessionIndex": 1.5}])",
       "invalid type: floating point `1.5`, expected u32"},
      {R"([{"id": "a", "name": "n", "type": "t", "slices": [{}]}])", "missing field `id`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(deserialize_flat_scenes(testing::parse(c.input))), c.error) << c.input;
  }
}

}  // namespace
}  // namespace kr::project
