#include "session/output_layout.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "project/config/config.hpp"

namespace kr::session {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

project::Config config_with(project::AspectRatio aspect, double padding, bool avoid_empty = false) {
  project::Config config = project::default_config();
  config.output.aspectRatio = aspect;
  config.output.paddingRatio01 = padding;
  config.output.avoidEmptyZoomArea = avoid_empty;
  config.crop.rect01 = {0, 0, 1, 1};
  return config;
}

void expect_rect(const project::Rect& got, const project::Rect& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.01) << what;
  EXPECT_NEAR(got.y, want.y, 0.01) << what;
  EXPECT_NEAR(got.width, want.width, 0.01) << what;
  EXPECT_NEAR(got.height, want.height, 0.01) << what;
}

TEST(OutputLayout, WorkedExamples) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    project::AspectRatio aspect;
    double padding;
    bool avoid_empty;
    double canvas_width, pad;
    project::Rect screen;
  };
  const auto automatic = project::AspectRatio::automatic();
  const Case cases[] = {
      {"16:9, auto", 1920, 1080, automatic, 0.1, false, 1777.78, 83.33, {148.15, 83.33, 1481.48, 833.33}},
      {"16:10 fills the area", 1440, 900, automatic, 0.1, false, 1500, 83.33, {83.33, 83.33, 1333.33, 833.33}},
      {"portrait in a square", 1080, 1920, automatic, 0, false, 1000, 0, {218.75, 0, 562.5, 1000}},
      {"square setting, fitted", 1920, 1080, project::AspectRatio::of(1), 0.1, false, 1000, 50.56,
       {50.56, 247.19, 898.88, 505.62}},
      {"square setting, covered", 1920, 1080, project::AspectRatio::of(1), 0.1, true, 1000, 50.56,
       {-299.00, 50.56, 1598.00, 898.88}},
      {"a ratio of 0 is auto", 1920, 1080, project::AspectRatio::of(0), 0.1, false, 1777.78, 83.33,
       {148.15, 83.33, 1481.48, 833.33}},
      {"a negative ratio is auto", 1440, 900, project::AspectRatio::of(-2), 0.1, false, 1500, 83.33,
       {83.33, 83.33, 1333.33, 833.33}},
      {"a NaN ratio is auto", 1920, 1080, project::AspectRatio::of(kNaN), 0.1, false, 1777.78, 83.33,
       {148.15, 83.33, 1481.48, 833.33}},
      {"very wide stays 16:9", 3840, 1080, automatic, 0, false, 1777.78, 0, {0, 250, 1777.78, 500}},
      {"a tall recording with padding is never narrower than square", 500, 1000, automatic, 0.3, false, 1000,
       187.5, {343.75, 187.5, 312.5, 625}},
      {"padding beyond 0.45 is 0.45", 1920, 1080, project::AspectRatio::of(1), 2, false, 1000, 168.05,
       {168.05, 313.28, 663.90, 373.44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputLayout out =
        session_output_size(config_with(c.aspect, c.padding, c.avoid_empty), c.width, c.height, {});
    ASSERT_EQ(out.parts.size(), 1u);
    EXPECT_EQ(out.layout, out.parts[0].layout);
    EXPECT_EQ(out.parts[0].start_ms, 0);
    EXPECT_EQ(out.parts[0].uv, (project::Rect{0, 0, 1, 1}));
    expect_rect(out.layout.canvas, {0, 0, c.canvas_width, 1000}, "canvas");
    expect_rect(out.layout.area, {c.pad, c.pad, c.canvas_width - 2 * c.pad, 1000 - 2 * c.pad}, "area");
    expect_rect(out.layout.screen, c.screen, "screen");
    EXPECT_NEAR(out.layout.screen_aspect, double(c.width) / c.height, 1e-12);
  }
}

// A joined recording whose area narrows at 5000 ms keeps the video's shape
// and gives the narrower picture a part of its own.
TEST(OutputLayout, AnAreaChangeAddsAPart) {
  const std::vector<RecordedArea> areas = {{0, 0, 1, 1, 0}, {0, 0, 0.75, 1, 5000}};
  const OutputLayout out =
      session_output_size(config_with(project::AspectRatio::automatic(), 0.1), 1920, 1080, areas);
  ASSERT_EQ(out.parts.size(), 2u);
  EXPECT_EQ(out.parts[1].start_ms, 5000);
  EXPECT_EQ(out.parts[1].uv, (project::Rect{0, 0, 0.75, 1}));
  const ScreenLayout& narrow = out.parts[1].layout;
  EXPECT_NEAR(narrow.screen_aspect, 4.0 / 3, 1e-12);
  expect_rect(narrow.canvas, {0, 0, 1777.78, 1000}, "same canvas");
  expect_rect(narrow.area, {83.33, 83.33, 1611.11, 833.33}, "area");
  expect_rect(narrow.screen, {333.33, 83.33, 1111.11, 833.33}, "screen");
  EXPECT_EQ(out.layout, out.parts[0].layout);

  // The shape comes from the area in effect at 0, here a narrow first area
  // that starts later: it applies from 0 too.
  const std::vector<RecordedArea> late = {{0, 0, 0.5, 1, 200}, {0, 0, 1, 1, 900}};
  const OutputLayout shaped =
      session_output_size(config_with(project::AspectRatio::automatic(), 0), 1920, 1080, late);
  ASSERT_EQ(shaped.parts.size(), 2u);
  EXPECT_EQ(shaped.parts[0].start_ms, 0);
  EXPECT_EQ(shaped.parts[0].uv.width, 0.5);
  EXPECT_EQ(shaped.parts[1].start_ms, 900);
  expect_rect(shaped.layout.canvas, {0, 0, 1000, 1000}, "960 x 1080 gives a square video");
}

TEST(OutputLayout, CropIsAppliedInsideTheArea) {
  project::Config config = config_with(project::AspectRatio::automatic(), 0);
  config.crop.rect01 = {0.5, 0, 0.5, 0.5};
  const std::vector<RecordedArea> areas = {{0.2, 0.1, 0.6, 0.8, 0}};
  const OutputLayout out = session_output_size(config, 1000, 1000, areas);
  const project::Rect& uv = out.parts[0].uv;
  EXPECT_NEAR(uv.x, 0.5, 1e-12);
  EXPECT_NEAR(uv.y, 0.1, 1e-12);
  EXPECT_NEAR(uv.width, 0.3, 1e-12);
  EXPECT_NEAR(uv.height, 0.4, 1e-12);
  EXPECT_NEAR(out.layout.screen_aspect, 300.0 / 400, 1e-12);
}

// Degenerate recordings still lay out: the picture counts as at least 2 x 2
// pixels, and an aspect that is no positive number is 16:9.
TEST(OutputLayout, DegenerateSizes) {
  const project::Config config = config_with(project::AspectRatio::automatic(), 0.1);
  const OutputLayout empty = session_output_size(config, 0, 0, {});
  EXPECT_NEAR(empty.layout.screen_aspect, 1, 1e-12);
  const std::vector<RecordedArea> nan_area = {{0, 0, kNaN, 1, 0}};
  const OutputLayout broken = session_output_size(config, 1920, 1080, nan_area);
  EXPECT_NEAR(broken.layout.screen_aspect, 1.0 / 540, 1e-12);
  project::Config nan_padding = config;
  nan_padding.output.paddingRatio01 = kNaN;
  const OutputLayout unpadded = session_output_size(nan_padding, 1920, 1080, {});
  EXPECT_EQ(unpadded.layout.area.x, 0);
  for (const OutputLayout* out : {&empty, &broken, &unpadded}) {
    EXPECT_TRUE(std::isfinite(out->layout.screen.width));
    EXPECT_GT(out->layout.screen.width, 0);
  }
}

TEST(OutputLayout, AreasAndPartsInEffect) {
  EXPECT_EQ(recorded_area_at({}, 100), (RecordedArea{0, 0, 1, 1, 0}));
  const std::vector<project::Part> parts = {{300, {0, 0, 0.5, 1}}, {1000, {0.5, 0, 0.5, 1}}};
  const std::vector<RecordedArea> areas = recorded_areas(parts);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[1], (RecordedArea{0.5, 0, 0.5, 1, 1000}));
  EXPECT_EQ(recorded_area_at(areas, 0).start_ms, 300) << "before every area: the first";
  EXPECT_EQ(recorded_area_at(areas, 999.9).start_ms, 300);
  EXPECT_EQ(recorded_area_at(areas, 1000).start_ms, 1000);
  EXPECT_EQ(recorded_area_at(areas, kNaN).start_ms, 300);

  const std::vector<ScreenPart> screen_parts = {{.start_ms = 0}, {.start_ms = 5000}};
  EXPECT_EQ(screen_part_index_at(screen_parts, -1), 0u);
  EXPECT_EQ(screen_part_index_at(screen_parts, 4999), 0u);
  EXPECT_EQ(screen_part_index_at(screen_parts, 5000), 1u);
}

}  // namespace
}  // namespace kr::session
