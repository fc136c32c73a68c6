#include "agent/tools/inputs.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"

namespace kr::agent {
namespace {

using testing::Json;
using testing::parse;

template <class T>
std::string error_text(const TextResult<T>& result) {
  return result ? std::string("ok") : result.error();
}

std::string optional_text(const TextResult<std::optional<double>>& result) {
  if (!result) return result.error();
  return *result ? std::to_string(**result) : std::string("nothing");
}

TEST(InputNumbers, RequiredAndOptionalReadersAgreeOnWhatANumberIs) {
  struct Row {
    const char* input;
    const char* required;  // the value as text, or the error
    const char* optional;
  };
  const Row rows[] = {
      {R"({"end_ms": 500})", "500.000000", "500.000000"},
      {R"({"end_ms": 500.0})", "500.000000", "500.000000"},
      {R"({"end_ms": -2.5})", "-2.500000", "-2.500000"},
      {R"({"end_ms": 18446744073709551615})", "18446744073709551616.000000",
       "18446744073709551616.000000"},
      {R"({"end_ms": "500"})", "`end_ms` must be a number", "`end_ms` must be a number"},
      {R"({"end_ms": null})", "`end_ms` must be a number", "nothing"},
      {R"({"end_ms": true})", "`end_ms` must be a number", "`end_ms` must be a number"},
      {R"({"end_ms": [500]})", "`end_ms` must be a number", "`end_ms` must be a number"},
      {R"({"end_ms": {}})", "`end_ms` must be a number", "`end_ms` must be a number"},
      {R"({"End_ms": 500})", "`end_ms` must be a number", "nothing"},
      {R"({})", "`end_ms` must be a number", "nothing"},
      {R"([500])", "`end_ms` must be a number", "nothing"},
      {R"("end_ms")", "`end_ms` must be a number", "nothing"},
      {R"(null)", "`end_ms` must be a number", "nothing"},
  };
  for (const Row& row : rows) {
    const Json input = parse(row.input);
    const auto required = input_required_f64(input, "end_ms");
    EXPECT_EQ(required ? std::to_string(*required) : required.error(), row.required) << row.input;
    EXPECT_EQ(optional_text(input_optional_f64(input, "end_ms")), row.optional) << row.input;
  }
  // A value that is not finite (only code can build one) is no number.
  const Json nan_input = {{"end_ms", std::nan("")}};
  EXPECT_EQ(error_text(input_required_f64(nan_input, "end_ms")), "`end_ms` must be a number");
  EXPECT_EQ(optional_text(input_optional_f64(nan_input, "end_ms")), "`end_ms` must be a number");
}

TEST(InputTexts, TextsBooleansAndWords) {
  const Json input = parse(R"({"id": "z1", "n": 3, "flag": true, "no": false, "null": null,
                               "anim": "fade", "bad": "Fade"})");
  EXPECT_EQ(input_text(input, "id").value_or("nothing"), "z1");
  EXPECT_FALSE(input_text(input, "n"));
  EXPECT_EQ(error_text(input_required_text(input, "n")), "`n` is required");
  EXPECT_EQ(error_text(input_required_text(parse("[]"), "id")), "`id` is required");
  EXPECT_EQ(input_bool(input, "flag"), true);
  EXPECT_EQ(input_bool(input, "no"), false);
  EXPECT_EQ(input_bool(input, "id"), std::nullopt);
  EXPECT_EQ(input_bool(input, "null"), std::nullopt);

  const std::string_view words[] = {"none", "fade"};
  EXPECT_EQ(input_optional_str(input, "anim", words).value(), std::optional<std::string_view>("fade"));
  EXPECT_EQ(input_optional_str(input, "n", words).value(), std::nullopt);
  EXPECT_EQ(input_optional_str(input, "missing", words).value(), std::nullopt);
  EXPECT_EQ(error_text(input_optional_str(input, "bad", words)), "unknown bad Fade (none, fade)");
}

TEST(InputPoint, ClampsEachCoordinateAndNamesTheFailingOne) {
  const auto point = point_from_input(parse(R"({"x": 1.7, "y": -3})"));
  ASSERT_TRUE(point);
  EXPECT_EQ(*point, (project::Point{1, 0}));
  EXPECT_EQ(error_text(point_from_input(parse(R"("centre")"))), "`x` must be a number");
  EXPECT_EQ(error_text(point_from_input(parse(R"({"x": 0.5})"))), "`y` must be a number");
  EXPECT_EQ(error_text(point_from_input(parse(R"({"y": 0.5, "x": "0.5"})"))), "`x` must be a number");
}

TEST(InputKinds, LayoutAndMaskKinds) {
  struct Row {
    const char* input;
    const char* layout;
    const char* mask;
  };
  const auto text = [](const TextResult<std::optional<std::string>>& r) {
    return r ? r->value_or("nothing") : r.error();
  };
  const Row rows[] = {
      {R"({"type": "cutout-camera", "kind": "blur"})", "cutout-camera", "sensitive-data"},
      {R"({"type": "Split-screen", "kind": "highlight"})", "unknown layout Split-screen", "highlight"},
      {R"({"type": 3, "kind": "sensitive-data"})", "nothing",
       "unknown mask kind sensitive-data (blur or highlight)"},
      {R"({"type": null, "kind": 1})", "nothing", "nothing"},
      {R"(["screen-only"])", "nothing", "nothing"},
  };
  for (const Row& row : rows) {
    const Json input = parse(row.input);
    EXPECT_EQ(text(layout_from_input(input)), row.layout) << row.input;
    EXPECT_EQ(text(mask_from_input(input)), row.mask) << row.input;
  }
}

TEST(InputAreas, ClampsIntoTheFrameInPixels) {
  struct Row {
    const char* item;
    double width, height;
    const char* expected;
  };
  const Row rows[] = {
      {R"({"x": 0.25, "y": 0.5, "width": 0.5, "height": 0.25})", 1920, 1080, "480 540 960 270"},
      {R"({"x": 0.8, "y": -0.2, "width": 0.5, "height": 2})", 1920, 1080, "1536 0 384 1080"},
      {R"({"x": 0.5, "y": 0.5, "width": 0, "height": 0})", 1920, 1080, "960 540 19 11"},
      {R"({"x": 0.99, "y": 0.99, "width": 1, "height": 1})", 1920, 1080, "1901 1069 19 11"},
      // Past 0.99 the area moves back until its smallest size fits.
      {R"({"x": 0.995, "y": 7, "width": 0.5, "height": 0.5})", 1920, 1080, "1901 1069 19 11"},
      // Never less than a pixel.
      {R"({"x": 0.1, "y": 0.1, "width": 0, "height": 0})", 50, 50, "5 5 1 1"},
      {R"({"x": 0, "y": 0, "height": 1})", 1920, 1080, "`width` must be a number"},
      {R"({"x": 0, "y": 0, "width": 1})", 1920, 1080, "`height` must be a number"},
      {R"({})", 1920, 1080, "`x` must be a number"},
      {R"(0.5)", 1920, 1080, "`x` must be a number"},
  };
  for (const Row& row : rows) {
    const auto area = area_from_input(parse(row.item), row.width, row.height);
    const std::string got = area ? std::to_string(int(area->x)) + " " + std::to_string(int(area->y)) +
                                       " " + std::to_string(int(area->width)) + " " +
                                       std::to_string(int(area->height))
                                 : area.error();
    EXPECT_EQ(got, row.expected) << row.item;
  }
}

TEST(InputRanges, KeepsTheGivenOrderAndStopsAtTheFirstBadItem) {
  const Json items = parse(R"([{"start_ms": 5000, "end_ms": 2000}, {"end_ms": 1000, "start_ms": 0}])");
  const auto ranges = collect_input_ranges(*items.get_ptr<const Json::array_t*>());
  ASSERT_TRUE(ranges);
  ASSERT_EQ(ranges->size(), 2u);
  EXPECT_EQ((*ranges)[0].start_ms, 5000);
  EXPECT_EQ((*ranges)[0].end_ms, 2000);
  EXPECT_EQ((*ranges)[1].start_ms, 0);
  EXPECT_EQ((*ranges)[1].end_ms, 1000);
  EXPECT_TRUE(collect_input_ranges({})->empty());

  const Json bad = parse(R"([{"start_ms": 0, "end_ms": 1}, {"start_ms": 3}, 7])");
  EXPECT_EQ(error_text(collect_input_ranges(*bad.get_ptr<const Json::array_t*>())),
            "`end_ms` must be a number");
  EXPECT_EQ(error_text(range_from_input(parse("7"))), "`start_ms` must be a number");
}

TEST(InputFrameTimes, ClampOntoTheTimelineAndMapToSource) {
  using testing::video_slice;
  const auto uncut = engine::timeline_segments(std::vector{video_slice("a", 0, 60000)});
  const std::vector<double> times = {-500, 10'000'000, 1234.5};
  EXPECT_EQ(collect_source_times(times, uncut, 60000).value(), (std::vector<double>{0, 59999, 1234.5}));

  // Timeline 1,500 ms into a cut list maps past the cut; a 2x piece halves.
  const auto cut = engine::timeline_segments(
      std::vector{video_slice("a", 0, 1500), video_slice("b", 2000, 10000, 0.5)});
  const std::vector<double> cut_times = {1500, 2500};
  EXPECT_EQ(collect_source_times(cut_times, cut, cut.output_length_ms()).value(),
            (std::vector<double>{2000, 4000}));

  const engine::SegmentList none;
  EXPECT_EQ(error_text(collect_source_times(times, none, 0)), "0:00.0 is outside the video");
  const std::vector<double> late = {65300};
  EXPECT_EQ(error_text(collect_source_times(late, none, 0)), "1:05.3 is outside the video");
  // A timeline shorter than a millisecond is looked up at 0.
  const auto tiny = engine::timeline_segments(std::vector{video_slice("a", 100, 100.5)});
  EXPECT_EQ(map_time_to_source(300, tiny, tiny.output_length_ms()).value(), 100);
}

TEST(InputTitles, TrimmedAndRequired) {
  EXPECT_EQ(title_from_input(parse(R"({"title": " \u00a0Intro\t"})")).value(), "Intro");
  for (const char* input : {R"({"title": "   "})", R"({"title": null})", R"({"title": 5})", "{}",
                            R"(["title"])"}) {
    EXPECT_EQ(error_text(title_from_input(parse(input))), "`title` is required") << input;
  }
}

TEST(InputAnimations, KindsAndDurationsOnBothEnds) {
  const auto anim = [](const std::optional<project::ClipAnim>& a) {
    return a ? a->kind + "@" + std::to_string(int(a->durationMs)) : std::string("none");
  };
  struct Row {
    const char* input;
    const char* anim_in;
    const char* anim_out;
    const char* error;
  };
  // The clip starts with a fade in of 900 ms and no animation out.
  const Row rows[] = {
      {R"({})", "fade@900", "none", "ok"},
      {R"({"anim_in": "none", "anim_ms": 800})", "none", "none", "ok"},
      {R"({"anim_out": "rise"})", "fade@900", "rise@450", "ok"},
      {R"({"anim_in": "fade"})", "fade@450", "none", "ok"},
      {R"({"anim_ms": 50})", "fade@100", "none", "ok"},
      {R"({"anim_out": "zoom", "anim_ms": 5000})", "fade@2000", "zoom@2000", "ok"},
      {R"({"anim_in": 3, "anim_out": null})", "fade@900", "none", "ok"},
      {R"({"anim_in": "Fade"})", "fade@900", "none",
       "unknown anim_in Fade (none, fade, blur, words, rise, zoom, slide-left, slide-right, "
       "slide-up, slide-down)"},
      {R"({"anim_in": "spin"})", "fade@900", "none",
       "unknown anim_in spin (none, fade, blur, words, rise, zoom, slide-left, slide-right, "
       "slide-up, slide-down)"},
      // The first end stays applied when the second fails.
      {R"({"anim_in": "rise", "anim_out": "spin"})", "rise@450", "none",
       "unknown anim_out spin (none, fade, blur, words, rise, zoom, slide-left, slide-right, "
       "slide-up, slide-down)"},
      {R"({"anim_in": "blur", "anim_ms": "x"})", "blur@450", "none", "`anim_ms` must be a number"},
  };
  for (const Row& row : rows) {
    project::Clip clip;
    clip.animIn = project::ClipAnim{"fade", 900};
    const auto done = read_title_anim_input(clip, parse(row.input));
    EXPECT_EQ(done ? std::string("ok") : done.error(), row.error) << row.input;
    EXPECT_EQ(anim(clip.animIn), row.anim_in) << row.input;
    EXPECT_EQ(anim(clip.animOut), row.anim_out) << row.input;
  }
  EXPECT_EQ(title_anim_kind_names().size(), 10u);
}

}  // namespace
}  // namespace kr::agent
