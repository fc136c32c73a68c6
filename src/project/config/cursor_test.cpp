#include "project/config/cursor.hpp"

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

std::string click_effect(std::string_view text) {
  return testing::round_trip(text, deserialize_click_effect, serialize_click_effect);
}

TEST(ClickEffect, BothFormsAndTheirMessages) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {R"({"type": "ripple"})", R"({"type":"ripple"})"},
      {R"({"type": "ripple", "pull_size01": 0.3})", R"({"type":"ripple","pull_size01":0.3})"},
      {R"({"pull_size01": null, "type": "ripple", "other": 1})", R"({"type":"ripple"})"},
      {R"({"type": "circle", "pull_size01": 0.3})", R"({"type":"circle"})"},
      {R"({"type": "circle", "pull_size01": "not looked at"})", R"({"type":"circle"})"},
      {R"(["ripple", 0.3])", R"({"type":"ripple","pull_size01":0.3})"},
      {R"(["ripple", null])", R"({"type":"ripple"})"},
      {R"(["circle"])", R"({"type":"circle"})"},
      {R"({"pull_size01": 0.3})", "error: missing field `type`"},
      {R"([])", "error: missing field `type`"},
      {R"({"type": "Ripple"})", "error: unknown variant `Ripple`, expected `ripple` or `circle`"},
      {R"({"type": 1})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"({"pull_size01": "x", "type": 1})",
       "error: invalid type: integer `1`, expected variant identifier"},
      {R"({"type": "ripple", "pull_size01": "big"})",
       "error: invalid type: string \"big\", expected f64"},
      {R"("ripple")",
       "error: invalid type: string \"ripple\", expected internally tagged enum ClickEffect"},
      {R"(true)", "error: invalid type: boolean `true`, expected internally tagged enum ClickEffect"},
      {R"(["circle", 1])", "error: invalid length 1, expected 0 elements in sequence"},
      {R"(["ripple", 0.4, 1])", "error: invalid length 2, expected 1 element in sequence"},
      {R"(["ripple", "x", 1])", "error: invalid type: string \"x\", expected f64"},
  };
  for (const Case& c : cases) {
    std::string expected = std::string(c.output).starts_with("error:") ? c.output : canonical(c.output);
    EXPECT_EQ(click_effect(c.input), expected) << c.input;
  }
  // A pull size that is not finite is written as null and reads back as none.
  ClickEffect nan_ripple{ClickEffect::Ripple{std::nan("")}};
  EXPECT_EQ(compact(serialize_click_effect(nan_ripple)), R"({"type":"ripple","pull_size01":null})");
  EXPECT_EQ(click_effect(compact(serialize_click_effect(nan_ripple))), R"({"type":"ripple"})");
}

// The eleven required keys, in another order than the written one.
constexpr const char* kRequired = R"({
  "optimizeOriginalTypes": true, "hide": false, "size": 48, "stopMovementInLastPartMs": 0,
  "set": ["touch"], "rotationMode": "wobble", "rotateOnXMovementRatio": 0.5,
  "baseRotation": 0, "useDefaultIfAppHasLowResolution": true, "alwaysUseDefault": false,
  "removeShakeTreshold": 500})";

TEST(CursorConfig, ReadsTheRequiredKeysAndWritesEveryKey) {
  auto cursor = deserialize_cursor_config(parse(kRequired));
  ASSERT_TRUE(cursor) << cursor.error().message;
  EXPECT_EQ(cursor->size, 48.0);
  EXPECT_EQ(cursor->rotationMode, "wobble");
  EXPECT_FALSE(cursor->clickEffect);
  EXPECT_EQ(compact(serialize_cursor_config(*cursor)),
            canonical(R"({"hide": false, "size": 48.0, "stopMovementInLastPartMs": 0.0,
              "set": {"id": "touch", "variants": {}}, "rotationMode": "wobble",
              "rotateOnXMovementRatio": 0.5, "baseRotation": 0.0,
              "useDefaultIfAppHasLowResolution": true, "alwaysUseDefault": false,
              "hideNotMovingAfterMs": null, "loopPositionBeforeEndMs": null,
              "removeShakeTreshold": 500.0, "optimizeOriginalTypes": true,
              "clickEffect": null})"));
}

TEST(CursorConfig, OptionalKeysAndExtras) {
  // A section-level `type` is an extra key, written after `clickEffect`.
  Json value = edited(kRequired, {{"type", R"({"keep": [1, -2, 0.5]})"},
                                {"hideNotMovingAfterMs", "1000"},
                                {"loopPositionBeforeEndMs", "null"},
                                {"clickEffect", R"(["ripple", 0.25])"}});
  auto cursor = deserialize_cursor_config(std::move(value));
  ASSERT_TRUE(cursor) << cursor.error().message;
  const std::string written = compact(serialize_cursor_config(*cursor));
  EXPECT_TRUE(written.ends_with(
      R"("hideNotMovingAfterMs":1000.0,"loopPositionBeforeEndMs":null,"removeShakeTreshold":500.0,)"
      R"("optimizeOriginalTypes":true,"clickEffect":{"type":"ripple","pull_size01":0.25},)"
      R"("type":{"keep":[1,-2,0.5]}})"))
      << written;

  cursor->size = std::nan("");
  auto reread = deserialize_cursor_config(serialize_cursor_config(*cursor));
  EXPECT_EQ(error_of(reread), "invalid type: null, expected f64");
}

TEST(CursorConfig, Errors) {
  struct Case {
    Json input;
    const char* error;
  };
  const Case cases[] = {
      {parse("{}"), "missing field `hide`"},
      {edited(kRequired, {{"hide", nullptr}, {"size", nullptr}}), "missing field `hide`"},
      {edited(kRequired, {{"size", nullptr}, {"baseRotation", nullptr}}), "missing field `size`"},
      {edited(kRequired, {{"hide", "0"}}), "invalid type: integer `0`, expected a boolean"},
      {edited(kRequired, {{"hide", "null"}}), "invalid type: null, expected a boolean"},
      {edited(kRequired, {{"size", "\"48\""}}), "invalid type: string \"48\", expected f64"},
      {edited(kRequired, {{"rotationMode", "1"}}), "invalid type: integer `1`, expected a string"},
      {edited(kRequired, {{"hideNotMovingAfterMs", "\"1000\""}}),
       "invalid type: string \"1000\", expected f64"},
      {edited(kRequired, {{"set", "\"touch\""}}),
       "invalid type: string \"touch\", expected struct CursorSet"},
      {edited(kRequired, {{"clickEffect", "{}"}}), "missing field `type`"},
      // A bad value is reported before a missing key.
      {edited(kRequired, {{"hide", nullptr}, {"size", "true"}}),
       "invalid type: boolean `true`, expected f64"},
      {parse("[]"), "invalid type: sequence, expected struct CursorConfig"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(deserialize_cursor_config(c.input)), c.error) << compact(c.input);
  }
}

}  // namespace
}  // namespace kr::project
