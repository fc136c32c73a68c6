#include "project/config/values.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::parse;

using testing::ReadWrite;
using testing::via;

const ReadWrite kPoint = via(deserialize_point, point_to_json);
const ReadWrite kRect = via(deserialize_rect, rect_to_json);
const ReadWrite kGradient = via(deserialize_gradient, serialize_gradient);
const ReadWrite kSpring = via(deserialize_spring, spring_to_json);
const ReadWrite kCursorSet = via(deserialize_cursor_set, serialize_cursor_set);
const ReadWrite kStops = [](std::string_view text) {
  auto stops = deserialize_gradient_stops(parse(text));
  if (!stops) return "error: " + stops.error().message;
  return compact(serialize_gradient(Gradient{{}, {}, std::move(*stops)})["stops"]);
};

struct Case {
  const ReadWrite* reader;
  const char* input;
  const char* output;  // written JSON, or "error: <message>"
};

TEST(ValueRecords, ReadAndWrite) {
  const Case cases[] = {
      // Object and array forms give the same record; integers become floats;
      // unknown keys are dropped.
      {&kPoint, R"({"x": 1, "y": 2, "z": 3})", R"({"x":1.0,"y":2.0})"},
      {&kPoint, R"({"x": 3, "y": -4})", R"({"x":3.0,"y":-4.0})"},
      {&kPoint, R"({"x": 18446744073709551615, "y": 0})", R"({"x":1.8446744073709552e19,"y":0.0})"},
      {&kPoint, R"([0.25, 0.5])", R"({"x":0.25,"y":0.5})"},
      {&kRect, R"({"height": 0.25, "x": 0.25, "y": 0.5, "width": 0.5})",
       R"({"x":0.25,"y":0.5,"width":0.5,"height":0.25})"},
      {&kRect, R"([0.25, 0.5, 0.5, 0.25])", R"({"x":0.25,"y":0.5,"width":0.5,"height":0.25})"},
      {&kGradient, R"({"stops": [["#4776e6", 0], {"at": 1, "color": "#8e54e9"}],
                      "end": [1, 1], "start": {"x": 0, "y": 0}, "angle": 45})",
       R"({"start":{"x":0.0,"y":0.0},"end":{"x":1.0,"y":1.0},)"
       R"("stops":[{"color":"#4776e6","at":0.0},{"color":"#8e54e9","at":1.0}]})"},
      {&kGradient, R"([[0, 0], [1, 0], []])",
       R"({"start":{"x":0.0,"y":0.0},"end":{"x":1.0,"y":0.0},"stops":[]})"},
      {&kSpring, R"([125, 12, 1.5])", R"({"stiffness":125.0,"damping":12.0,"mass":1.5})"},
      {&kSpring, R"({"stiffness": 1, "damping": 2, "mass": 3, "clamp": null, "precision": null})",
       R"({"stiffness":1.0,"damping":2.0,"mass":3.0})"},
      {&kSpring, R"([1, 2, 3, null, 0.01])",
       R"({"stiffness":1.0,"damping":2.0,"mass":3.0,"precision":0.01})"},
      {&kSpring, R"({"precision": 0.002, "clamp": true, "mass": 1.5, "damping": 12, "stiffness": 125})",
       R"({"stiffness":125.0,"damping":12.0,"mass":1.5,"clamp":true,"precision":0.002})"},
      {&kCursorSet, R"({"id": "touch"})", R"({"id":"touch","variants":{}})"},
      {&kCursorSet, R"(["macos-tahoe"])", R"({"id":"macos-tahoe","variants":{}})"},
      {&kCursorSet, R"({"variants": {"b": 1, "a": [0.5, {"z": -2}]}, "id": "x", "more": 1})",
       R"({"id":"x","variants":{"b":1,"a":[0.5,{"z":-2}]}})"},
      {&kStops, R"([])", R"([])"},

      // Too few elements name the whole record; too many say "fewer elements".
      {&kPoint, R"([1])", "error: invalid length 1, expected struct Point with 2 elements"},
      {&kPoint, R"([1, 2, 3])", "error: invalid length 3, expected fewer elements in array"},
      {&kRect, R"([1, 2, 3])", "error: invalid length 3, expected struct Rect with 4 elements"},
      {&kRect, R"([])", "error: invalid length 0, expected struct Rect with 4 elements"},
      {&kRect, R"([1, 2, 3, 4, 5])", "error: invalid length 5, expected fewer elements in array"},
      {&kRect, R"([1, "2", 3, 4, 5])", "error: invalid type: string \"2\", expected f64"},
      {&kSpring, R"([1, 2])", "error: invalid length 2, expected struct Spring with 5 elements"},
      {&kSpring, R"([1, 2, 3, true, 0.1, 6])",
       "error: invalid length 6, expected fewer elements in array"},
      {&kGradient, R"([[0, 0], [1, 1], [], 4])",
       "error: invalid length 4, expected fewer elements in array"},
      {&kCursorSet, R"([])", "error: invalid length 0, expected struct CursorSet with 2 elements"},
      {&kCursorSet, R"(["x", {}, 3])", "error: invalid length 3, expected fewer elements in array"},
      {&kStops, R"([["#4776e6"]])",
       "error: invalid length 1, expected struct GradientStop with 2 elements"},
      {&kStops, R"([["#4776e6", 0, 1]])", "error: invalid length 3, expected fewer elements in array"},

      // Missing keys: the first in declaration order, whatever the document order.
      {&kRect, R"({"y": 2, "x": 1})", "error: missing field `width`"},
      {&kPoint, R"({"y": 2})", "error: missing field `x`"},
      {&kPoint, R"({"X": 1, "y": 2})", "error: missing field `x`"},
      {&kSpring, R"({"stiffness": 1, "damping": 2})", "error: missing field `mass`"},
      {&kGradient, R"({"start": [0, 0], "stops": []})", "error: missing field `end`"},
      {&kCursorSet, R"({"variants": {}})", "error: missing field `id`"},
      {&kStops, R"([{}])", "error: missing field `color`"},
      {&kStops, R"([{"at": 1}])", "error: missing field `color`"},
      {&kStops, R"([{"color": "#fff"}])", "error: missing field `at`"},

      // Wrong kinds.
      {&kRect, R"(null)", "error: invalid type: null, expected struct Rect"},
      {&kPoint, R"({"x": "1", "y": 2})", "error: invalid type: string \"1\", expected f64"},
      {&kSpring, R"({"stiffness": "a", "damping": 2, "mass": 3})",
       "error: invalid type: string \"a\", expected f64"},
      {&kSpring, R"({"stiffness": 1, "damping": 2, "mass": 3, "clamp": 1})",
       "error: invalid type: integer `1`, expected a boolean"},
      {&kGradient, R"(null)", "error: invalid type: null, expected struct Gradient"},
      {&kCursorSet, R"("macos-tahoe")",
       "error: invalid type: string \"macos-tahoe\", expected struct CursorSet"},
      {&kCursorSet, R"({"id": "x", "variants": null})", "error: invalid type: null, expected a map"},
      {&kCursorSet, R"({"id": 3})", "error: invalid type: integer `3`, expected a string"},
      {&kStops, R"({})", "error: invalid type: map, expected a sequence"},
      {&kStops, R"([7])", "error: invalid type: integer `7`, expected struct GradientStop"},
      {&kStops, R"([{"color": 5, "at": 0}])", "error: invalid type: integer `5`, expected a string"},
      {&kGradient, R"({"start": [0, 0], "end": [1, 1], "stops": {}})",
       "error: invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) {
    std::string expected = std::string(c.output).starts_with("error:") ? c.output : canonical(c.output);
    EXPECT_EQ((*c.reader)(c.input), expected) << c.input;
  }
}

TEST(ValueRecords, NonFiniteNumbersAreWrittenAsNull) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(compact(point_to_json({nan, 1})), R"({"x":null,"y":1.0})");
  EXPECT_EQ(compact(rect_to_json({0, -inf, 1, 1})),
            R"({"x":0.0,"y":null,"width":1.0,"height":1.0})");
  EXPECT_EQ(compact(spring_to_json({1, 2, 3, false, inf})),
            R"({"stiffness":1.0,"damping":2.0,"mass":3.0,"clamp":false,"precision":null})");
  // Such a null does not read back as a number.
  EXPECT_EQ(testing::error_of(deserialize_point(point_to_json({nan, 1}))),
            "invalid type: null, expected f64");
}

}  // namespace
}  // namespace kr::project
