#include "project/config/output.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::compact;
using testing::parse;

// How `aspectRatio` reads: the written value, or the error message.
std::string aspect(std::string_view json) {
  auto ratio = deserialize_aspect_ratio(parse(json));
  return ratio ? compact(serialize_aspect_ratio(*ratio)) : ratio.error().message;
}

std::string refused(std::string_view quoted) {
  return "aspect ratio must be \"auto\" or width / height as a number, not " + std::string(quoted);
}

TEST(AspectRatio, TextsAndNumbers) {
  const std::string sixteen_ninths = "1.7777777777777777";
  struct Case {
    const char* json;
    std::string result;
  };
  const Case cases[] = {
      {R"("auto")", R"("auto")"},
      {R"("AUTO")", R"("auto")"},
      {R"(" Auto\t")", R"("auto")"},
      {"\"\\u00a0auto\\u2003\"", R"("auto")"},  // Unicode white space is trimmed
      {R"("16:9")", sixteen_ninths},
      {R"("16/9")", sixteen_ninths},
      {R"("16x9")", sixteen_ninths},
      {R"("16X9")", sixteen_ninths},
      {R"(" 16 : 9 ")", sixteen_ninths},
      {R"("+4:+3")", "1.3333333333333333"},
      {R"("1e1:5")", "2.0"},
      {R"("1.5")", "1.5"},
      {"1.5", "1.5"},
      {"0", "0.0"},
      {"-1", "-1.0"},
      {R"("automatic")", refused(R"("automatic")")},
      {R"("au to")", refused(R"("au to")")},
      {R"("0")", refused(R"("0")")},
      {R"("-1")", refused(R"("-1")")},
      {R"("16:0")", refused(R"("16:0")")},
      {R"("0:9")", refused(R"("0:9")")},
      {R"("16:9:1")", refused(R"("16:9:1")")},
      {R"("-16:9")", refused(R"("-16:9")")},
      {R"(":9")", refused(R"(":9")")},
      {R"("16:")", refused(R"("16:")")},
      {R"("x")", refused(R"("x")")},
      {R"("inf")", refused(R"("inf")")},
      {R"("nan")", refused(R"("nan")")},
      {R"("1e400")", refused(R"("1e400")")},
      // Finite parts whose quotient is not: it would be stored as null.
      {R"("1e308/1e-308")", refused(R"("1e308/1e-308")")},
      {R"("1e-308:1e308")", refused(R"("1e-308:1e308")")},
      {R"("1e300/1e-7")", "1.0000000000000001e307"},
      {R"("++4:3")", refused(R"("++4:3")")},
      {R"("")", refused(R"("")")},
      {R"("  wide ")", refused(R"("  wide ")")},
      {R"("say \"16:9\"\n")", refused(R"("say \"16:9\"\n")")},
      {"null", "data did not match any variant of untagged enum Raw"},
      {"true", "data did not match any variant of untagged enum Raw"},
      {"[16, 9]", "data did not match any variant of untagged enum Raw"},
      {"{}", "data did not match any variant of untagged enum Raw"},
  };
  for (const Case& c : cases) EXPECT_EQ(aspect(c.json), c.result) << c.json;
}

TEST(AspectRatio, ErrorQuotesTheTextAsStored) {
  EXPECT_EQ(aspect_ratio_error("a\\b\t\x01").message,
            refused(R"("a\\b\t\u{1}")"));
}

TEST(OutputConfig, ReadsAndWrites) {
  auto output = deserialize_output_config(
      parse(R"({"preset": {"b": 1}, "avoidEmptyZoomArea": true, "paddingRatio01": 0.9,
                "aspectRatio": " 16 : 9 "})"));
  ASSERT_TRUE(output) << output.error().message;
  EXPECT_EQ(compact(serialize_output_config(*output)),
            R"({"aspectRatio":1.7777777777777777,"paddingRatio01":0.9,)"
            R"("avoidEmptyZoomArea":true,"preset":{"b":1}})");

  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({})", "missing field `aspectRatio`"},
      {R"({"aspectRatio": "auto"})", "missing field `paddingRatio01`"},
      {R"({"aspectRatio": 1, "paddingRatio01": null, "avoidEmptyZoomArea": false})",
       "invalid type: null, expected f64"},
      {R"({"aspectRatio": 1, "paddingRatio01": 0, "avoidEmptyZoomArea": "no"})",
       "invalid type: string \"no\", expected a boolean"},
      {R"([])", "invalid type: sequence, expected struct OutputConfig"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::error_of(deserialize_output_config(parse(c.json))), c.error) << c.json;
  }
}

TEST(Output, AspectRatioLabels) {
  struct Case {
    AspectRatio ratio;
    const char* label;
  };
  const Case cases[] = {
      {AspectRatio::automatic(), "Auto"},
      {AspectRatio::of(16.0 / 9.0), "Wide 16:9"},
      {AspectRatio::of(1.7777780), "Wide 16:9"},
      {AspectRatio::of(1.7778), "1.778"},
      {AspectRatio::of(1), "Square 1:1"},
      {AspectRatio::of(4.0 / 3.0), "Classic 4:3"},
      {AspectRatio::of(0.5625), "Vertical 9:16"},
      {AspectRatio::of(0.75), "Tall 3:4"},
      {AspectRatio::of(0.8), "Portrait 4:5"},
      {AspectRatio::of(2.35), "2.350"},
      {AspectRatio::of(2.4), "2.400"},
      {AspectRatio::of(0), "Auto"},
      {AspectRatio::of(-1), "Auto"},
      {AspectRatio::of(std::nan("")), "Auto"},
      {AspectRatio::of(INFINITY), "Auto"},
  };
  for (const Case& c : cases) EXPECT_EQ(aspect_ratio_label(c.ratio), c.label) << c.ratio.ratio;
  EXPECT_EQ(aspect_ratio_label(AspectRatio::of(1e300)).size(), 301u + 4u);
}

}  // namespace
}  // namespace kr::project
