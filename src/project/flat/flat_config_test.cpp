#include "project/flat/flat_config.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/json/envelope.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::parse;

// Reads `text` and writes back what the reader kept, or "error: <message>".
std::string read_back(std::string_view text) {
  return testing::round_trip(text, deserialize_flat_config, serialize_flat_config);
}

// `{"key": <value>}` as JSON text.
std::string one(std::string_view key, std::string_view value) {
  return "{\"" + std::string(key) + "\": " + std::string(value) + "}";
}

struct Sample {
  std::string input;
  std::string stored;  // the setting as written back, or the error message
};

// Values each kind accepts, and how they are stored.
std::vector<Sample> valid_samples(const FlatKey& key) {
  switch (key.kind) {
    case FlatKind::Number:
      return {{"12", "12.0"},
              {"12.0", "12.0"},
              {"-3.5", "-3.5"},
              {"18446744073709551615", "1.8446744073709552e19"},
              {"-9223372036854775808", "-9.223372036854776e18"}};
    case FlatKind::Flag:
      return {{"true", "true"}, {"false", "false"}};
    case FlatKind::Text:
      return {{R"("")", R"("")"}, {R"(" Any Text ")", R"(" Any Text ")"}};
    case FlatKind::JsonValue:
      return {{"12", "12"},
              {"1.7778", "1.7778"},
              {R"("wide")", R"("wide")"},
              {"false", "false"},
              {R"({"z": [1, 2.0, {"b": null, "a": 1}], "a": "x"})",
               R"({"z": [1, 2.0, {"b": null, "a": 1}], "a": "x"})"}};
    case FlatKind::Record:
      break;
    case FlatKind::Container:
      if (key.name == "hiddenShortcuts") {
        return {{"{}", "{}"},
                {R"({"b": true, "a": null, "c": 5})", R"({"b": true, "a": null, "c": 5})"}};
      }
      return {{"[1000, 5000]", "[1000.0, 5000.0]"}, {"[5000, -1]", "[5000.0, -1.0]"}};
  }
  const std::map<std::string_view, std::vector<Sample>> records = {
      {"Gradient",
       {{R"({"start": [0, 0], "end": {"x": 1, "y": 1}, "stops": [["#fff", 0]]})",
         R"({"start": {"x": 0.0, "y": 0.0}, "end": {"x": 1.0, "y": 1.0},
             "stops": [{"color": "#fff", "at": 0.0}]})"}}},
      {"CursorSet",
       {{R"({"id": "touch"})", R"({"id": "touch", "variants": {}})"},
        {R"(["touch", {"a": 1}])", R"({"id": "touch", "variants": {"a": 1}})"}}},
      {"Spring",
       {{"[1, 2, 3]", R"({"stiffness": 1.0, "damping": 2.0, "mass": 3.0})"},
        {R"({"mass": 3, "stiffness": 1, "damping": 2, "clamp": false, "precision": 0.01})",
         R"({"stiffness": 1.0, "damping": 2.0, "mass": 3.0, "clamp": false, "precision": 0.01})"}}},
      {"Point",
       {{R"({"x": 0.25, "y": 0.75, "z": 1})", R"({"x": 0.25, "y": 0.75})"},
        {"[0.25, 0.75]", R"({"x": 0.25, "y": 0.75})"}}},
      {"Rect",
       {{R"({"x": 0, "y": 0, "width": 1920, "height": 1080})",
         R"({"x": 0.0, "y": 0.0, "width": 1920.0, "height": 1080.0})"},
        {"[0, 0, 1920, 1080]", R"({"x": 0.0, "y": 0.0, "width": 1920.0, "height": 1080.0})"}}},
  };
  return records.at(key.record);
}

// A value of the wrong kind and the message it fails with; none for the JSON
// value settings, which take anything.
std::optional<Sample> wrong_kind(const FlatKey& key) {
  switch (key.kind) {
    case FlatKind::Number:
      return Sample{R"("12")", R"(invalid type: string "12", expected f64)"};
    case FlatKind::Flag:
      return Sample{"1", "invalid type: integer `1`, expected a boolean"};
    case FlatKind::Text:
      return Sample{"255", "invalid type: integer `255`, expected a string"};
    case FlatKind::JsonValue:
      return std::nullopt;
    case FlatKind::Record:
      break;
    case FlatKind::Container:
      if (key.name == "hiddenShortcuts") {
        return Sample{"[]", "invalid type: sequence, expected a map"};
      }
      return Sample{"{}", "invalid type: map, expected an array of length 2"};
  }
  return Sample{R"("x")", "invalid type: string \"x\", expected struct " + std::string(key.record)};
}

TEST(FlatConfigKeys, KindsAndGroups) {
  auto keys = flat_config_keys();
  ASSERT_EQ(keys.size(), 70u);
  // Kinds per group: number, flag, text, JSON value, record, container.
  std::map<FlatGroup, std::array<int, 6>> counts;
  std::set<std::string_view> names;
  std::size_t shortest = 100, longest = 0;
  for (const FlatKey& key : keys) {
    ++counts[key.group][static_cast<int>(key.kind)];
    EXPECT_TRUE(names.insert(key.name).second) << key.name;
    EXPECT_EQ(key.record.empty(), key.kind != FlatKind::Record) << key.name;
    shortest = std::min(shortest, key.name.size());
    longest = std::max(longest, key.name.size());
  }
  EXPECT_EQ(counts[FlatGroup::Frame], (std::array<int, 6>{8, 3, 5, 3, 1, 0}));
  EXPECT_EQ(counts[FlatGroup::Cursor], (std::array<int, 6>{8, 6, 2, 0, 4, 0}));
  EXPECT_EQ(counts[FlatGroup::Camera], (std::array<int, 6>{8, 11, 4, 3, 2, 2}));
  EXPECT_EQ(shortest, 9u);
  EXPECT_EQ(longest, 43u);
  // The ends of the table and the key that is spelt as stored.
  EXPECT_EQ(keys.front().name, "backgroundType");
  EXPECT_EQ(keys[19].name, "removeCurshorShakeTreshold");
  EXPECT_EQ(keys.back().name, "defaultCameraMode");
}

TEST(FlatConfig, EverySettingByItsKind) {
  for (const FlatKey& key : flat_config_keys()) {
    SCOPED_TRACE(std::string(key.name));
    for (const Sample& sample : valid_samples(key)) {
      EXPECT_EQ(read_back(one(key.name, sample.input)), canonical(one(key.name, sample.stored)))
          << sample.input;
    }
    // Null is absent and lands nowhere.
    EXPECT_EQ(read_back(one(key.name, "null")), "{}");
    if (auto wrong = wrong_kind(key)) {
      EXPECT_EQ(read_back(one(key.name, wrong->input)), "error: " + wrong->stored);
    }
    // A key that differs in the case of one letter names no setting.
    std::string other(key.name);
    other[0] = static_cast<char>(other[0] - 'a' + 'A');
    EXPECT_EQ(read_back(one(other, "true")), canonical(one(other, "true")));
  }
}

TEST(FlatConfig, UnknownKeysKeepTheirOrderAndValues) {
  auto config = deserialize_flat_config(parse(R"({
    "zoomRanges": 5, "backgroundType": "gradient", "": {"b": 1, "a": 2.0},
    "BackgroundBlur": 3, "foo": [], "enableDeviceMockup": null, "bar": null,
    "cameraModes": [{"type": "only-camera"}], "useDefaultIfAppHasLowResolution": false,
    "removeCursorShakeTreshold": 10, "cursorSize": 48})"));
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->backgroundType, "gradient");
  EXPECT_EQ(config->cursorSize, 48.0);
  EXPECT_FALSE(config->enableDeviceMockup);
  EXPECT_FALSE(config->backgroundBlur);
  EXPECT_EQ(compact(config->otherKeys.to_json()),
            canonical(R"({"zoomRanges": 5, "": {"b": 1, "a": 2.0}, "BackgroundBlur": 3,
              "foo": [], "bar": null, "cameraModes": [{"type": "only-camera"}],
              "useDefaultIfAppHasLowResolution": false, "removeCursorShakeTreshold": 10})"));
}

TEST(FlatConfig, ReadsARealConfiguration) {
  auto text = core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/flat/project.json");
  ASSERT_TRUE(text);
  auto envelope = core::read_envelope(*text);
  ASSERT_TRUE(envelope) << envelope.error().display();
  auto config = deserialize_flat_config(std::move(envelope->json["config"]));
  ASSERT_TRUE(config) << config.error().message;
  // Every one of the seventy keys stands in the file; four of them are null.
  Json written = serialize_flat_config(*config);
  EXPECT_EQ(written.size(), 66u + 4u);
  EXPECT_FALSE(config->backgroundImage);
  EXPECT_FALSE(config->cameraPositionPoint);
  EXPECT_EQ(config->cursorSize, 2.5);
  EXPECT_EQ(config->cameraAspectRatio, Json("horizontal"));
  EXPECT_EQ(compact(written["recordingRange"]), "[0.0,64200.0]");
  EXPECT_EQ(compact(written["screenMovementSpring"]),
            R"({"stiffness":100.0,"damping":18.0,"mass":1.2,"clamp":false})");
  EXPECT_EQ(compact(config->otherKeys.to_json()),
            canonical(R"({"cameraModes": [], "zoomRanges": [], "exportQuality": "high",
                          "lastUsedPreset": {"name": "Sunset", "id": 4}})"));
}

TEST(FlatConfig, WholeObjectRules) {
  const Sample cases[] = {
      {"{}", "{}"},
      // The first bad member is reported; later ones are not looked at.
      {R"({"insetAlpha": 0.5, "cursorSize": true, "shadowBlur": "10"})",
       "error: invalid type: boolean `true`, expected f64"},
      {R"({"zoomRanges": "anything", "hideCamera": 0, "hideCursor": "x"})",
       "error: invalid type: integer `0`, expected a boolean"},
      {"[]", "error: invalid type: sequence, expected struct Config"},
      {"null", "error: invalid type: null, expected struct Config"},
      {R"("flat")", R"(error: invalid type: string "flat", expected struct Config)"},
  };
  for (const Sample& c : cases) {
    std::string expected = c.stored.starts_with("error:") ? c.stored : canonical(c.stored);
    EXPECT_EQ(read_back(c.input), expected) << c.input;
  }
}

TEST(FlatConfig, RecordAndContainerErrors) {
  const Sample cases[] = {
      // recordingRange: kind, then each element, then the length.
      {"[]", "invalid length 0, expected an array of length 2"},
      {"[1000]", "invalid length 1, expected an array of length 2"},
      {R"(["1000"])", R"(invalid type: string "1000", expected f64)"},
      {R"(["a", 1, 2])", R"(invalid type: string "a", expected f64)"},
      {R"([1, null])", "invalid type: null, expected f64"},
      {"[1, 2, 3]", "invalid length 3, expected fewer elements in array"},
      {R"("1000-5000")", R"(invalid type: string "1000-5000", expected an array of length 2)"},
  };
  for (const Sample& c : cases) {
    EXPECT_EQ(read_back(one("recordingRange", c.input)), "error: " + c.stored) << c.input;
  }
  // The record readers' own messages end the read unchanged.
  const std::pair<const char*, const char*> records[] = {
      {R"({"cameraPositionPoint": {"x": 0.25}})", "missing field `y`"},
      {R"({"cameraPositionPoint": {"X": 0.25, "Y": 0.75}})", "missing field `x`"},
      {R"({"cameraPositionPoint": [0.25]})",
       "invalid length 1, expected struct Point with 2 elements"},
      {R"({"recordingCrop": {"x": 0, "y": 0}})", "missing field `width`"},
      {R"({"recordingCrop": [0, 0, 1920]})",
       "invalid length 3, expected struct Rect with 4 elements"},
      {R"({"recordingCrop": [0, 0, 1920, 1080, 1]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"mouseClickSpring": [1, 2]})",
       "invalid length 2, expected struct Spring with 5 elements"},
      {R"({"mouseClickSpring": [1, 2, 3, true, 0.1, 6]})",
       "invalid length 6, expected fewer elements in array"},
      {R"({"screenMovementSpring": {"stiffness": 1, "damping": 2}})", "missing field `mass`"},
      {R"({"backgroundGradient": [[0, 0], [1, 1]]})",
       "invalid length 2, expected struct Gradient with 3 elements"},
      {R"({"backgroundGradient": {"start": [0, 0], "end": [1, 1]}})", "missing field `stops`"},
  };
  for (const auto& [input, message] : records) {
    EXPECT_EQ(read_back(input), std::string("error: ") + message) << input;
  }
}

}  // namespace
}  // namespace kr::project
