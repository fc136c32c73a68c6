#include "project/config/config.hpp"

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_value.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::error_of;
using testing::parse;

constexpr const char* kSectionKeys[] = {"crop",       "cursor",     "captions", "audio",
                                        "camera",     "animations", "processing", "zooms",
                                        "defaultLayout", "device",  "output",   "styles"};

Json default_json() { return serialize_config(default_config()); }

// The default configuration's JSON with one member of one section set to the
// parsed `text` (or removed when `text` is null).
Json config_with(const char* section, const char* key, const char* text) {
  Json value = default_json();
  value[section] = testing::edited(std::move(value[section]), {{key, text}});
  return value;
}

TEST(Config, DefaultMatchesTheGolden) {
  auto golden = core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/default-config.json");
  ASSERT_TRUE(golden);
  Json written = default_json();
  EXPECT_EQ(compact(written), canonical(*golden));
  // The section keys, in order, and nothing else.
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, std::vector<std::string>(std::begin(kSectionKeys), std::end(kSectionKeys)));
  // It reads back into the same configuration.
  auto again = deserialize_config(written);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_TRUE(core::json_identical(serialize_config(*again), written));
  // Whole numbers reach a package file as integers.
  core::integerize_json_numbers(written);
  EXPECT_EQ(compact(written["cursor"]["size"]), "48");
  EXPECT_EQ(compact(written["cursor"]["rotateOnXMovementRatio"]), "0.5");
}

TEST(Config, TopLevelErrors) {
  auto without = [](std::initializer_list<const char*> keys) {
    Json value = default_json();
    for (const char* key : keys) value.erase(key);
    return value;
  };
  Json only_crop = Json::object();
  only_crop["crop"] = default_json()["crop"];
  struct Case {
    Json input;
    const char* error;
  };
  const Case cases[] = {
      {parse("{}"), "missing field `crop`"},
      {only_crop, "missing field `cursor`"},
      {without({"device", "styles"}), "missing field `device`"},
      {without({"zooms", "output"}), "missing field `zooms`"},
      {without({"styles"}), "missing field `styles`"},
      {testing::edited(without({"crop"}), {{"Crop", "{}"}}), "missing field `crop`"},
      {parse("[]"), "invalid type: sequence, expected struct Config"},
      {parse("null"), "invalid type: null, expected struct Config"},
      {parse("3"), "invalid type: integer `3`, expected struct Config"},
      {parse(R"("config")"), "invalid type: string \"config\", expected struct Config"},
      {testing::edited(default_json(), {{"cursor", "null"}}),
       "invalid type: null, expected struct CursorConfig"},
      {testing::edited(default_json(), {{"cursor", "[]"}}),
       "invalid type: sequence, expected struct CursorConfig"},
      {testing::edited(default_json(), {{"crop", "null"}}),
       "invalid type: null, expected struct CropConfig"},
      {testing::edited(default_json(), {{"processing", "[]"}}),
       "invalid type: sequence, expected struct ProcessingConfig"},
      // A failing member is reported before later bad members and missing sections.
      {testing::edited(config_with("output", "aspectRatio", R"("wide")"),
                       {{"styles", nullptr}, {"zz", "1"}}),
       R"(aspect ratio must be "auto" or width / height as a number, not "wide")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(deserialize_config(c.input)), c.error) << compact(c.input);
  }
}

// Members of the small sections: how each reads, and how the section is then
// written (or the error).
TEST(Config, SectionMembers) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;  // nullptr: the key is removed
    const char* result;  // the written section, or "error: ..."
  };
  const Case cases[] = {
      {"crop", "rect01", "[0.5, -1, 1.5, 0.25]",
       R"({"rect01":{"x":0.5,"y":-1.0,"width":1.5,"height":0.25}})"},
      {"crop", "rect01", nullptr, "error: missing field `rect01`"},
      {"crop", "rect01", "null", "error: invalid type: null, expected struct Rect"},
      {"crop", "rect01", "[0, 0, 1]", "error: invalid length 3, expected struct Rect with 4 elements"},
      {"crop", "note", R"({"b": 2, "a": 1})",
       R"({"rect01":{"x":0.0,"y":0.0,"width":1.0,"height":1.0},"note":{"b":2,"a":1}})"},

      {"audio", "krNarrationSpeed", "null", nullptr},
      {"audio", "krNarrationSpeed", "1.1", R"("krNarrationSpeed":1.1})"},
      {"audio", "krMicrophoneBoostDb", "6", R"("krMicrophoneBoostDb":6.0})"},
      {"audio", "backgroundAudioFileName", nullptr, R"("backgroundAudioFileName":null,)"},
      {"audio", "clickSoundEffect", R"("")", R"("clickSoundEffect":"",)"},
      {"audio", "microphoneAudioPreset", R"("studio")", R"("microphoneAudioPreset":"studio",)"},
      {"audio", "volume", "2", R"({"volume":2.0,)"},
      {"audio", "volume", "-1", R"({"volume":-1.0,)"},
      {"audio", "volume", R"("2")", "error: invalid type: string \"2\", expected f64"},
      {"audio", "volume", "null", "error: invalid type: null, expected f64"},
      {"audio", "muteMicrophone", "0", "error: invalid type: integer `0`, expected a boolean"},
      {"audio", "Volume", "300", R"("clickSoundEffectVolume":0.25,"Volume":300})"},

      {"animations", "mouseMovementSpring", "null", R"({"mouseMovementSpring":null,)"},
      {"animations", "mouseMovementSpring", nullptr, R"({"mouseMovementSpring":null,)"},
      {"animations", "mouseMovementSpring", "[1, 2, 3]",
       R"({"mouseMovementSpring":{"stiffness":1.0,"damping":2.0,"mass":3.0},)"},
      {"animations", "screenMovementSpring", "null",
       "error: invalid type: null, expected struct Spring"},
      {"animations", "screenMovementSpring", nullptr, "error: missing field `screenMovementSpring`"},
      {"animations", "motionBlurAmount", "0", R"("motionBlurAmount":0.0})"},
      {"animations", "startAnimationEarly", "true", R"("motionBlurAmount":1.0,"startAnimationEarly":true})"},

      {"processing", "improveRecordingQuality01", nullptr,
       "error: missing field `improveRecordingQuality01`"},
      {"processing", "x", "1", R"({"improveRecordingQuality01":0.5,"x":1})"},

      {"zooms", "krZoomOnTyping", "false", R"({"startAnimationEarly":false,"krZoomOnTyping":false})"},
      {"zooms", "krZoomOnTyping", "null", R"({"startAnimationEarly":false})"},
      {"zooms", "krZoomOnTyping", "1", "error: invalid type: integer `1`, expected a boolean"},
      {"zooms", "startAnimationEarly", R"("true")",
       "error: invalid type: string \"true\", expected a boolean"},
      {"zooms", "startAnimationEarly", nullptr, "error: missing field `startAnimationEarly`"},

      {"device", "frameKey", R"(" phone-black ")", R"({"enableMockup":true,"frameKey":" phone-black "})"},
      {"device", "frameKey", R"("")", R"({"enableMockup":true,"frameKey":""})"},
      {"device", "frameKey", "3", "error: invalid type: integer `3`, expected a string"},
      {"device", "enableMockup", nullptr, "error: missing field `enableMockup`"},

      {"captions", "sizeRatio", "1", R"("sizeRatio":1.0,)"},
      {"captions", "sizeRatio", R"("0.05")", "error: invalid type: string \"0.05\", expected f64"},
      {"captions", "krStyle", "null", R"("wordEntrance":"appear"})"},
      {"captions", "krStyle", "3", "error: invalid type: integer `3`, expected a string"},
      {"captions", "krHighlightBox", "false", R"("wordEntrance":"appear","krHighlightBox":false})"},
      {"captions", "hiddenShortcuts", R"({"cmd+c": true, "b": 1.5, "a": {"z": 1}})",
       R"("hiddenShortcuts":{"cmd+c":true,"b":1.5,"a":{"z":1}},)"},
      {"captions", "hiddenShortcuts", "[]", "error: invalid type: sequence, expected a map"},
      {"captions", "wordsReveal", "null", "error: invalid type: null, expected a string"},
      {"captions", "lineGrowth", R"("")", R"("lineGrowth":"",)"},
      {"captions", "wordEntrance", nullptr, "error: missing field `wordEntrance`"},
      {"captions", "enableTranscript", "1", "error: invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : cases) {
    auto config = deserialize_config(config_with(c.section, c.key, c.value));
    std::string what = std::string(c.section) + "." + c.key;
    if (std::string_view(c.result ? c.result : "").starts_with("error: ")) {
      EXPECT_EQ("error: " + error_of(config), c.result) << what;
      continue;
    }
    ASSERT_TRUE(config) << what << ": " << config.error().message;
    std::string written = compact(serialize_config(*config)[c.section]);
    if (c.result == nullptr) {
      EXPECT_EQ(written.find(c.key), std::string::npos) << what << ": " << written;
    } else {
      EXPECT_NE(written.find(c.result), std::string::npos) << what << ": " << written;
    }
  }
  // A missing required member is named in declaration order.
  Json audio = config_with("audio", "clickSoundEffectVolume", nullptr);
  audio["audio"].erase("muteMicrophone");
  EXPECT_EQ(error_of(deserialize_config(audio)), "missing field `muteMicrophone`");
  audio["audio"]["volume"] = "loud";
  EXPECT_EQ(error_of(deserialize_config(audio)), "invalid type: string \"loud\", expected f64");
}

// Puts `key` first in `object`.
void prepend(Json& object, const std::string& key, Json value) {
  Json out = Json::object();
  out[key] = std::move(value);
  for (auto& [k, v] : object.items()) out[k] = std::move(v);
  object = std::move(out);
}

TEST(Config, ExtrasSurviveAtEveryLevelAndFollowTheDeclaredKeys) {
  // The stored form: sections in reverse order, an unknown top-level key before
  // them, and unknown keys placed first in sections and nested records.
  const char* paths[][2] = {{"cursor", ""},       {"camera", "background"},
                            {"styles", "shadow"}, {"styles", "background"},
                            {"defaultLayout", "cutoutCamera"}, {"output", ""},
                            {"audio", ""},        {"zooms", ""}};
  Json expected = default_json();
  expected["camera"]["krColorGrade"] = parse(R"({"lift": [0.0, 0.0, 0.0, 0.0],
      "gamma": [0.0, 0.0, 0.0, 0.0], "gain": [0.0, 0.0, 0.0, 1.0], "offset": [0.0, 0.0, 0.0, 25.0],
      "temperature": 0.0, "tint": 0.0, "contrast": 1.0, "pivot": 0.435, "colorBoost": 0.0,
      "shadows": 0.0, "highlights": 0.0, "saturation": 50.0, "hue": 50.0})");
  Json stored = expected;
  Json extra = parse(R"({"a": [1, -2, 0.5, {"z": 1, "y": null}]})");
  prepend(stored["camera"]["krColorGrade"], "kept", extra);
  expected["camera"]["krColorGrade"]["kept"] = extra;
  for (const auto& [section, nested] : paths) {
    Json& in = *nested ? stored[section][nested] : stored[section];
    Json& out = *nested ? expected[section][nested] : expected[section];
    prepend(in, "second", Json("b"));
    prepend(in, "first", extra);
    out["first"] = extra;
    out["second"] = "b";
  }
  Json reversed = Json::object();
  reversed["zz"] = extra;
  for (auto it = std::rbegin(kSectionKeys); it != std::rend(kSectionKeys); ++it) {
    reversed[*it] = stored[*it];
  }
  expected["zz"] = extra;

  auto config = deserialize_config(reversed);
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(compact(serialize_config(*config)), compact(expected));
  // Copies write the same; changing a copy leaves the original.
  Config copy = clone_config(*config);
  EXPECT_EQ(compact(serialize_config(copy)), compact(expected));
  copy.extra["zz"]["a"][3]["z"] = 2;
  copy.styles.shadow.extra["first"]["a"].push_back(9);
  copy.cursor.set.id = "touch";
  EXPECT_EQ(compact(serialize_config(*config)), compact(expected));
}

TEST(Config, DefaultsAreFreshRecords) {
  Config a = default_config();
  Config b = default_config();
  a.animations.screenMovementSpring.stiffness = 300;
  a.extra["x"] = 1;
  a.styles.background.gradient.stops.clear();
  EXPECT_EQ(a.animations.mouseMovementSpring->stiffness, 125);
  EXPECT_EQ(compact(serialize_config(b)), compact(default_json()));
  EXPECT_EQ(default_voice_over_source(), "first-frame");
}

}  // namespace
}  // namespace kr::project
