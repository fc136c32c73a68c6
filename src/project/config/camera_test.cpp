#include "project/config/camera.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::edited;
using testing::error_of;
using testing::parse;

constexpr const char* kRequired = R"({
  "background": {"edgeFalloff01": 0.2, "blurAmount01": 0}, "sharpen01": 0, "grain": 0,
  "lutIntensity": 1, "enableFaceTracking": false, "aspectRatio": 1, "mirror": false,
  "hide": false})";

constexpr const char* kNeutralGrade = R"({"lift": [0, 0, 0, 0], "gamma": [0, 0, 0, 0],
  "gain": [0, 0, 0, 1], "offset": [0, 0, 0, 25], "temperature": 0, "tint": 0, "contrast": 1,
  "pivot": 0.435, "colorBoost": 0, "shadows": 0, "highlights": 0, "saturation": 50, "hue": 50})";

std::string camera_round_trip(const Json& value) {
  auto camera = deserialize_camera_config(value);
  if (!camera) return "error: " + camera.error().message;
  return compact(serialize_camera_config(*camera));
}

TEST(CameraConfig, RequiredKeysOnlyWriteNullOrNothingForTheOptionalOnes) {
  auto camera = deserialize_camera_config(parse(kRequired));
  ASSERT_TRUE(camera) << camera.error().message;
  EXPECT_FALSE(camera->crop01 || camera->krColorGrade || camera->krFaceTrackingZoom ||
               camera->hideDuringSilenceMs || camera->lut);
  EXPECT_TRUE(camera->extra.empty());
  EXPECT_EQ(compact(serialize_camera_config(*camera)),
            canonical(R"({"hide": false, "mirror": false, "aspectRatio": 1.0,
              "enableFaceTracking": false, "hideDuringSilenceMs": null, "lut": null,
              "lutIntensity": 1.0, "grain": 0.0, "sharpen01": 0.0,
              "background": {"blurAmount01": 0.0, "edgeFalloff01": 0.2}})"));
  // Null reads as absent and follows the same rule when written.
  EXPECT_EQ(camera_round_trip(edited(kRequired, {{"lut", "null"}, {"krColorGrade", "null"},
                                                 {"crop01", "null"}})),
            compact(serialize_camera_config(*camera)));
}

TEST(CameraConfig, EverySetKeyAndExtrasAtEveryLevel) {
  Json value = edited(kRequired, {{"zz", R"({"a": [1, -2, 0.5]})"},
                                  {"krColorGrade", kNeutralGrade},
                                  {"crop01", "[0.1, 0.2, 0.5, 0.5]"},
                                  {"krFaceTrackingZoom", "-1"},
                                  {"hideDuringSilenceMs", "500"},
                                  {"lut", R"("warm.cube")"}});
  value["krColorGrade"]["note"] = "kept";
  // Extras placed before the declared keys move behind them.
  value["background"] = parse(R"({"pre": true, "blurAmount01": 0.5, "edgeFalloff01": 0.2})");
  EXPECT_EQ(camera_round_trip(value),
            canonical(R"({"hide": false, "mirror": false, "aspectRatio": 1.0,
              "enableFaceTracking": false, "hideDuringSilenceMs": 500.0, "lut": "warm.cube",
              "lutIntensity": 1.0, "grain": 0.0, "sharpen01": 0.0,
              "crop01": {"x": 0.1, "y": 0.2, "width": 0.5, "height": 0.5},
              "background": {"blurAmount01": 0.5, "edgeFalloff01": 0.2, "pre": true},
              "krFaceTrackingZoom": -1.0,
              "krColorGrade": {"lift": [0.0, 0.0, 0.0, 0.0], "gamma": [0.0, 0.0, 0.0, 0.0],
                "gain": [0.0, 0.0, 0.0, 1.0], "offset": [0.0, 0.0, 0.0, 25.0],
                "temperature": 0.0, "tint": 0.0, "contrast": 1.0, "pivot": 0.435,
                "colorBoost": 0.0, "shadows": 0.0, "highlights": 0.0, "saturation": 50.0,
                "hue": 50.0, "note": "kept"},
              "zz": {"a": [1, -2, 0.5]}})"));
}

TEST(CameraConfig, ColorWheels) {
  struct Case {
    const char* lift;
    const char* result;
  };
  const Case cases[] = {
      {"[0.1, 0, -0.1, 0.5]", "ok"},
      {"[0, 0, 0]", "invalid length 3, expected an array of length 4"},
      {"[0, 0, 0, 0, 0]", "invalid length 5, expected fewer elements in array"},
      {"[0, null, 0, 0]", "invalid type: null, expected f64"},
      {"[0, \"1\", 0]", "invalid type: string \"1\", expected f64"},
      {"{}", "invalid type: map, expected an array of length 4"},
      {"null", "invalid type: null, expected an array of length 4"},
  };
  for (const Case& c : cases) {
    Json value = parse(kRequired);
    value["krColorGrade"] = edited(kNeutralGrade, {{"lift", c.lift}});
    EXPECT_EQ(error_of(deserialize_camera_config(std::move(value))), c.result) << c.lift;
  }
}

TEST(CameraConfig, Errors) {
  struct Case {
    Json input;
    const char* error;
  };
  const Case cases[] = {
      {parse("{}"), "missing field `hide`"},
      {edited(kRequired, {{"background", nullptr}}), "missing field `background`"},
      {edited(kRequired, {{"background", nullptr}, {"grain", nullptr}}), "missing field `grain`"},
      {edited(kRequired, {{"background", "{}"}}), "missing field `blurAmount01`"},
      {edited(kRequired, {{"background", "null"}}),
       "invalid type: null, expected struct CameraBackground"},
      {edited(kRequired, {{"background", "[]"}}),
       "invalid type: sequence, expected struct CameraBackground"},
      {edited(kRequired, {{"aspectRatio", R"("auto")"}}),
       "invalid type: string \"auto\", expected f64"},
      {edited(kRequired, {{"hide", "null"}}), "invalid type: null, expected a boolean"},
      {edited(kRequired, {{"hide", R"("no")"}, {"mirror", nullptr}}),
       "invalid type: string \"no\", expected a boolean"},
      {edited(kRequired, {{"lut", "3"}}), "invalid type: integer `3`, expected a string"},
      {edited(kRequired, {{"crop01", "[0, 0, 1]"}}),
       "invalid length 3, expected struct Rect with 4 elements"},
      {edited(kRequired, {{"krColorGrade", "[]"}}),
       "invalid type: sequence, expected struct ColorGrade"},
      {edited(kRequired, {{"krColorGrade", "{}"}}), "missing field `lift`"},
      {edited(kRequired,
              {{"krColorGrade", compact(edited(kNeutralGrade, {{"saturation", nullptr},
                                                               {"hue", nullptr}})).c_str()}}),
       "missing field `saturation`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(deserialize_camera_config(c.input)), c.error) << compact(c.input);
  }
}

TEST(CameraConfig, NonFiniteNumbersAreWrittenAsNull) {
  auto camera = deserialize_camera_config(parse(kRequired));
  ASSERT_TRUE(camera);
  camera->aspectRatio = std::nan("");
  camera->krFaceTrackingZoom = INFINITY;
  Json written = serialize_camera_config(*camera);
  EXPECT_TRUE(written["aspectRatio"].is_null());
  EXPECT_TRUE(written["krFaceTrackingZoom"].is_null());
  EXPECT_EQ(error_of(deserialize_camera_config(written)), "invalid type: null, expected f64");
}

}  // namespace
}  // namespace kr::project
