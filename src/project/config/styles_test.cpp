#include "project/config/styles.hpp"

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::edited;
using testing::error_of;
using testing::parse;

constexpr const char* kBackground = R"({"type": "system", "color": "#4776e6",
  "gradient": {"start": [0, 0], "end": [1, 1], "stops": [["#4776e6", 0], ["#8e54e9", 1]]},
  "systemName": "macOS/san-francisco-dark.jpg", "blur": 0})";
constexpr const char* kShadow =
    R"({"intensity": 0.3, "distance": 25, "angle": 45, "blur": 20, "isDirectional": true})";
constexpr const char* kInset = R"({"size": 0, "origin01": [0, 0], "alpha": 0.5, "color": "#000000"})";

Json styles_with(testing::Changes changes) {
  Json value = parse(R"({"screenBorderRadius": 16, "cameraBorderRadiusRatio01": 0.15})");
  value["screenInset"] = parse(kInset);
  value["shadow"] = parse(kShadow);
  value["background"] = parse(kBackground);
  return edited(std::move(value), changes);
}

std::string round_trip(const Json& value) {
  auto styles = deserialize_styles_config(value);
  if (!styles) return "error: " + styles.error().message;
  return compact(serialize_styles_config(*styles));
}

TEST(StylesConfig, WritesDeclaredOrderThenExtras) {
  // Keys in another order, extras at the top and inside the nested records,
  // the gradient's own unknown key dropped, absent optionals written as null.
  Json value = parse(R"({"top": 1, "background": {"blur": 3, "extraBg": {"b": 1, "a": 2},
      "type": "image", "image": 5, "color": "#fff", "systemName": null,
      "gradient": {"start": [0, 0], "end": [1, 0], "stops": [], "angle": 90}},
    "shadow": {"kept": [1, 2.5], "intensity": 0.3, "distance": 25, "angle": 45, "blur": 20,
      "isDirectional": false},
    "screenInset": {"size": 8, "origin01": {"x": 0, "y": 0, "z": 1}, "alpha": 1, "color": "#000"},
    "cameraBorderRadiusRatio01": 0.15, "screenBorderRadius": 16})");
  EXPECT_EQ(round_trip(value),
            canonical(R"({"screenBorderRadius": 16.0, "cameraBorderRadiusRatio01": 0.15,
              "screenInset": {"size": 8.0, "origin01": {"x": 0.0, "y": 0.0}, "alpha": 1.0,
                "color": "#000"},
              "shadow": {"intensity": 0.3, "distance": 25.0, "angle": 45.0, "blur": 20.0,
                "isDirectional": false, "kept": [1, 2.5]},
              "background": {"type": "image", "color": "#fff",
                "gradient": {"start": {"x": 0.0, "y": 0.0}, "end": {"x": 1.0, "y": 0.0},
                  "stops": []},
                "systemName": null, "image": 5, "unsplash": null, "blur": 3.0,
                "extraBg": {"b": 1, "a": 2}},
              "top": 1})"));
}

TEST(StylesConfig, ImageAndUnsplashAreHeldAsRead) {
  Json value = styles_with({});
  value["background"]["unsplash"] =
      parse(R"({"image": "p.jpg", "id": "abc", "author": null, "authorUrl": null})");
  value["background"]["image"] = parse(R"({"z": 1, "a": [true]})");
  auto styles = deserialize_styles_config(std::move(value));
  ASSERT_TRUE(styles) << styles.error().message;
  EXPECT_EQ(compact(*styles->background.image), R"({"z":1,"a":[true]})");
  EXPECT_EQ(compact(*styles->background.unsplash),
            R"({"image":"p.jpg","id":"abc","author":null,"authorUrl":null})");
}

TEST(StylesConfig, Errors) {
  struct Case {
    Json input;
    const char* error;
  };
  const Case cases[] = {
      {parse("{}"), "missing field `screenBorderRadius`"},
      {styles_with({{"shadow", nullptr}}), "missing field `shadow`"},
      {styles_with({{"shadow", nullptr}, {"screenInset", nullptr}}), "missing field `screenInset`"},
      {styles_with({{"background", nullptr}}), "missing field `background`"},
      {styles_with({{"screenInset", R"({"origin01": [0, 0], "alpha": 1})"}}),
       "missing field `size`"},
      {styles_with({{"background", R"({"type": "color", "color": "#fff",
                      "gradient": [[0, 0], [1, 1], []]})"}}),
       "missing field `blur`"},
      {styles_with({{"shadow", compact(edited(kShadow, {{"isDirectional", nullptr}})).c_str()}}),
       "missing field `isDirectional`"},
      {styles_with({{"screenBorderRadius", R"("16")"}}),
       "invalid type: string \"16\", expected f64"},
      {styles_with({{"background", compact(edited(kBackground, {{"blur", "null"}})).c_str()}}),
       "invalid type: null, expected f64"},
      {styles_with({{"shadow", compact(edited(kShadow, {{"isDirectional", "1"}})).c_str()}}),
       "invalid type: integer `1`, expected a boolean"},
      {styles_with({{"background", compact(edited(kBackground, {{"systemName", "3"}})).c_str()}}),
       "invalid type: integer `3`, expected a string"},
      {styles_with({{"background", compact(edited(kBackground, {{"gradient", "null"}})).c_str()}}),
       "invalid type: null, expected struct Gradient"},
      {styles_with({{"background", "[]"}}), "invalid type: sequence, expected struct Background"},
      {styles_with({{"shadow", "null"}}), "invalid type: null, expected struct Shadow"},
      {styles_with({{"screenInset", "5"}}), "invalid type: integer `5`, expected struct ScreenInset"},
      // A bad value is reported before the missing keys.
      {parse(R"({"shadow": 5})"), "invalid type: integer `5`, expected struct Shadow"},
      {styles_with({{"screenInset", R"({"size": 0, "origin01": [0], "alpha": 1, "color": "#000"})"}}),
       "invalid length 1, expected struct Point with 2 elements"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(deserialize_styles_config(c.input)), c.error) << compact(c.input);
  }
}

TEST(Styles, GradientPresets) {
  auto written = [](std::string_view name) {
    auto gradient = gradient_preset_stops(name);
    return gradient ? compact(serialize_gradient(*gradient)) : std::string("none");
  };
  EXPECT_EQ(written("Indigo"), canonical(R"({"start": {"x": 0.0, "y": 0.0},
    "end": {"x": 1.0, "y": 1.0}, "stops": [{"color": "#4776e6", "at": 0.0},
    {"color": "#8e54e9", "at": 1.0}]})"));
  EXPECT_EQ(written("Mint Peach"), canonical(R"({"start": {"x": 0.0, "y": 0.0},
    "end": {"x": 1.0, "y": 1.0}, "stops": [{"color": "#86d3bf", "at": 0.0},
    {"color": "#f3d0a6", "at": 0.55}, {"color": "#ee8e85", "at": 1.0}]})"));
  for (const char* other : {"indigo", "Indigo ", "", "Mint peach"}) {
    EXPECT_EQ(written(other), "none") << other;
  }
}

}  // namespace
}  // namespace kr::project
