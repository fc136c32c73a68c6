#include "project/document/items.hpp"

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::edited;

std::string layout(const Json& value) {
  return testing::round_trip(testing::compact(value), deserialize_layout, serialize_layout);
}
std::string mask(const Json& value) {
  return testing::round_trip(testing::compact(value), deserialize_mask, serialize_mask);
}
std::string voice_over(const Json& value) {
  return testing::round_trip(testing::compact(value), deserialize_voice_over, serialize_voice_over);
}

constexpr const char* kLayout = R"({"id": "l1", "sourceStartMs": 100, "sourceEndMs": 900.5,
  "type": "split-screen"})";
constexpr const char* kMask = R"({"id": "m1", "sourceStartMs": 0, "sourceEndMs": 10,
  "type": "sensitive-data"})";
constexpr const char* kVoiceOver = R"({"id": "v1", "sourceStartMs": 250,
  "voiceoverDurationMs": 4000, "fileName": "take.wav"})";

TEST(Layout, MinimalObjectTakesDefaultsAndKeepsMapsRaw) {
  EXPECT_EQ(layout(testing::parse(kLayout)),
            canonical(R"({"id": "l1", "sourceStartMs": 100.0, "sourceEndMs": 900.5,
              "version": 2, "type": "split-screen", "isDisabled": false, "cameraOverlay": {},
              "splitScreen": {}, "fullscreenCamera": {}, "screenOnly": {}, "cutoutCamera": {}})"));
  // Parameter maps and extras keep their values, kinds and order; unknown
  // types are kept.
  EXPECT_EQ(layout(edited(kLayout, {{"type", R"("future-kind")"},
                                    {"note", "[1, 2.0]"},
                                    {"cutoutCamera", R"({"b": 1, "a": {"x": 0.2}})"},
                                    {"version", "7"},
                                    {"isDisabled", "true"}})),
            canonical(R"({"id": "l1", "sourceStartMs": 100.0, "sourceEndMs": 900.5,
              "version": 7, "type": "future-kind", "isDisabled": true, "cameraOverlay": {},
              "splitScreen": {}, "fullscreenCamera": {}, "screenOnly": {},
              "cutoutCamera": {"b": 1, "a": {"x": 0.2}}, "note": [1, 2.0]})"));
}

TEST(Mask, MinimalObjectTakesDefaultsAndBoundsReadInBothForms) {
  EXPECT_EQ(mask(testing::parse(kMask)),
            canonical(R"({"id": "m1", "sourceStartMs": 0.0, "sourceEndMs": 10.0,
              "isDisabled": false, "type": "sensitive-data", "bounds": [], "blur": 32.0,
              "highlightMaskOpacity": 0.5})"));
  const std::string rect = R"({"x": 10.0, "y": 20.0, "width": 300.0, "height": 200.0})";
  EXPECT_EQ(mask(edited(kMask, {{"type", R"("glow")"},
                                {"bounds", R"([[10, 20, 300, 200],
                                  {"height": 200, "width": 300, "y": 20, "x": 10, "z": 1}])"},
                                {"blur", "8"}})),
            canonical(R"({"id": "m1", "sourceStartMs": 0.0, "sourceEndMs": 10.0,
              "isDisabled": false, "type": "glow", "bounds": [)" + rect + "," + rect +
                      R"(], "blur": 8.0, "highlightMaskOpacity": 0.5})"));
}

TEST(VoiceOver, MinimalObjectTakesDefaultsAndOptionalNumbersAreLeftOut) {
  EXPECT_EQ(voice_over(testing::parse(kVoiceOver)),
            canonical(R"({"id": "v1", "sourceStartMs": 250.0, "voiceoverDurationMs": 4000.0,
              "isDisabled": false, "fileName": "take.wav", "timeScale": 1.0, "volume": 1.0,
              "source": null, "attachMode": "first-frame", "hideRecording": true})"));
  EXPECT_EQ(voice_over(edited(kVoiceOver, {{"note", R"("hi")"},
                                           {"source", R"({"type": "kokoro", "voiceId": "af_1"})"},
                                           {"krBoostDb", "6"},
                                           {"krLayer", "2"},
                                           {"krFileOffsetMs", "0"}})),
            canonical(R"({"id": "v1", "sourceStartMs": 250.0, "voiceoverDurationMs": 4000.0,
              "isDisabled": false, "fileName": "take.wav", "timeScale": 1.0, "volume": 1.0,
              "source": {"type": "kokoro", "voiceId": "af_1"}, "attachMode": "first-frame",
              "hideRecording": true, "krLayer": 2, "krBoostDb": 6.0, "note": "hi"})"));
  // A stored null source stays null; NaN is "not 0" and is written as null.
  auto take = deserialize_voice_over(edited(kVoiceOver, {{"source", "null"}}));
  ASSERT_TRUE(take);
  take->krBoostDb = std::nan("");
  const Json written = serialize_voice_over(*take);
  EXPECT_EQ(testing::compact(written["source"]), "null");
  EXPECT_EQ(testing::compact(written["krBoostDb"]), "null");
}

TEST(SceneItems, ReadingErrors) {
  struct Case {
    std::string result;
    const char* error;
  };
  const Case cases[] = {
      {layout(edited(kLayout, {{"type", nullptr}})), "missing field `type`"},
      {layout(edited(kLayout, {{"type", nullptr}, {"id", nullptr}})), "missing field `id`"},
      {layout(edited(kLayout, {{"cameraOverlay", "null"}})), "invalid type: null, expected a map"},
      {layout(edited(kLayout, {{"version", "1.5"}})),
       "invalid type: floating point `1.5`, expected u32"},
      {layout(edited(kLayout, {{"version", "-1"}})), "invalid value: integer `-1`, expected u32"},
      {layout(testing::parse("[]")), "invalid type: sequence, expected struct Layout"},
      {mask(edited(kMask, {{"bounds", "null"}})), "invalid type: null, expected a sequence"},
      {mask(edited(kMask, {{"bounds", "[[1, 2, 3]]"}})),
       "invalid length 3, expected struct Rect with 4 elements"},
      {mask(edited(kMask, {{"isDisabled", "null"}})), "invalid type: null, expected a boolean"},
      {mask(edited(kMask, {{"sourceEndMs", nullptr}, {"type", nullptr}})),
       "missing field `sourceEndMs`"},
      {mask(testing::parse("1")), "invalid type: integer `1`, expected struct Mask"},
      {voice_over(edited(kVoiceOver, {{"voiceoverDurationMs", nullptr}})),
       "missing field `voiceoverDurationMs`"},
      {voice_over(edited(kVoiceOver, {{"krLayer", "null"}})), "invalid type: null, expected u32"},
      {voice_over(edited(kVoiceOver, {{"attachMode", "null"}})),
       "invalid type: null, expected a string"},
      {voice_over(testing::parse(R"("v")")),
       "invalid type: string \"v\", expected struct VoiceOver"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, std::string("error: ") + c.error);
}

TEST(Items, NewLayoutHoldsIntegerPositionsAndKeepsItsRange) {
  core::ScopedIdSource ids(core::sequential_id_source());
  const Layout first = new_layout(1500.7, 900, "screen-only");
  EXPECT_EQ(compact(serialize_layout(first)),
            canonical(R"({"id": "0123456789", "sourceStartMs": 1500.7, "sourceEndMs": 900.0,
              "version": 2, "type": "screen-only", "isDisabled": false,
              "cameraOverlay": {"overlayCameraPosition01": {"x": 1, "y": 1}},
              "splitScreen": {}, "fullscreenCamera": {}, "screenOnly": {},
              "cutoutCamera": {"cutoutCameraPositionX01": 1}})"));
  Layout second = new_layout(1500.7, 900, "screen-only");
  EXPECT_NE(second.id, first.id);
  second.id = first.id;
  EXPECT_EQ(compact(serialize_layout(second)), compact(serialize_layout(first)));
}

TEST(Items, NewMask) {
  core::ScopedIdSource ids(core::sequential_id_source());
  EXPECT_EQ(compact(serialize_mask(new_mask(10, 5, "highlight", {}))),
            canonical(R"({"id": "0123456789", "sourceStartMs": 10.0, "sourceEndMs": 5.0,
              "isDisabled": false, "type": "highlight", "bounds": [], "blur": 32.0,
              "highlightMaskOpacity": 0.5})"));
  const Mask blur = new_mask(0, 1, "sensitive-data", {Rect{1, 2, 3, 4}});
  ASSERT_EQ(blur.bounds.size(), 1u);
  EXPECT_EQ(blur.bounds[0], (Rect{1, 2, 3, 4}));
  EXPECT_EQ(blur.blur, 32);
  EXPECT_EQ(blur.highlightMaskOpacity, 0.5);
}

}  // namespace
}  // namespace kr::project
