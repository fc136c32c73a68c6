#include "recording/joined_canvas.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kr::recording {
namespace {

JoinedCanvasSource source(std::uint32_t width, std::uint32_t height, double duration_ms = 5000,
                          std::vector<Part> parts = {}) {
  return {width, height, std::move(parts), duration_ms, double(width), double(height)};
}

constexpr Rect kWhole{0, 0, 1, 1};

void expect_rect(const Rect& actual, const Rect& expected) {
  EXPECT_DOUBLE_EQ(actual.x, expected.x);
  EXPECT_DOUBLE_EQ(actual.y, expected.y);
  EXPECT_DOUBLE_EQ(actual.width, expected.width);
  EXPECT_DOUBLE_EQ(actual.height, expected.height);
}

TEST(JoinedCanvas, SinglePartWhenTheRecordingsFit) {
  struct Case {
    std::uint32_t aw, ah, bw, bh;
    std::uint32_t canvas_w, canvas_h;
  };
  const Case cases[] = {
      {1920, 1080, 1280, 720, 1920, 1080},
      {1919, 1079, 1920, 1080, 1920, 1080},  // within 1 %, rounded up to even
  };
  for (const Case& c : cases) {
    const auto plan = plan_joined_parts(source(c.aw, c.ah), source(c.bw, c.bh), kWhole, kWhole);
    EXPECT_FALSE(plan.parts);
    EXPECT_EQ(plan.canvas_width, c.canvas_w);
    EXPECT_EQ(plan.canvas_height, c.canvas_h);
    EXPECT_EQ(plan.appended_size, std::make_pair(double(c.canvas_w), double(c.canvas_h)));
    EXPECT_EQ(plan.origin, std::make_pair(0.0, 0.0));
  }
}

TEST(JoinedCanvas, PortraitOntoLandscape) {
  const auto plan = plan_joined_parts(source(1920, 1080, 7250), source(1080, 1920), kWhole, kWhole);
  ASSERT_TRUE(plan.parts);
  EXPECT_EQ(plan.canvas_width, 1920u);
  EXPECT_EQ(plan.canvas_height, 1920u);
  ASSERT_EQ(plan.parts->size(), 2u);
  EXPECT_EQ((*plan.parts)[0].startMs, 0);
  expect_rect((*plan.parts)[0].rect01, {0, 0, 1, 0.5625});
  EXPECT_EQ((*plan.parts)[1].startMs, 7250);
  expect_rect((*plan.parts)[1].rect01, {0, 0, 0.5625, 1});
  EXPECT_EQ(plan.appended_size, std::make_pair(1080.0, 1920.0));
}

TEST(JoinedCanvas, EqualSizesDifferentCrops) {
  const Rect cropped{0.25, 0.5, 0.5, 0.5};
  const auto plan = plan_joined_parts(source(1281, 720), source(1281, 720), cropped, kWhole);
  ASSERT_TRUE(plan.parts);
  EXPECT_EQ(plan.canvas_width, 1282u);
  EXPECT_EQ(plan.canvas_height, 720u);
  ASSERT_EQ(plan.parts->size(), 2u);
  // The base part passes through its crop and keeps its own pixel size.
  expect_rect((*plan.parts)[0].rect01, {0.25 * 1281 / 1282, 0.5, 0.5 * 1281 / 1282, 0.5});
  expect_rect((*plan.parts)[1].rect01, {0, 0, 1281.0 / 1282, 1});

  // A crop holding NaN never equals, not even itself.
  const Rect odd{0, 0, std::numeric_limits<double>::quiet_NaN(), 1};
  EXPECT_TRUE(plan_joined_parts(source(640, 360), source(640, 360), odd, odd).parts);
}

TEST(JoinedCanvas, ExistingPartsAreRescaledWhenTheCanvasGrows) {
  std::vector<Part> parts = {{0, {0, 0, 1, 1}}, {3000, {0, 0, 0.5, 1}}, {6000, {0.5, 0, 0.5, 0.5}}};
  JoinedCanvasSource base = source(1280, 720, 9000, parts);
  base.crop_width = 640;
  base.crop_height = 360;
  const auto plan = plan_joined_parts(base, source(1920, 1080), kWhole, {0, 0, 1, 1});
  ASSERT_TRUE(plan.parts);
  EXPECT_EQ(plan.canvas_width, 1920u);
  EXPECT_EQ(plan.canvas_height, 1080u);
  ASSERT_EQ(plan.parts->size(), 4u);
  const double s = 1280.0 / 1920;  // = 720 / 1080
  expect_rect((*plan.parts)[0].rect01, {0, 0, s, s});
  expect_rect((*plan.parts)[1].rect01, {0, 0, 0.5 * s, s});
  EXPECT_EQ((*plan.parts)[1].startMs, 3000);
  expect_rect((*plan.parts)[2].rect01, {0.5 * s, 0, 0.5 * s, 0.5 * s});
  EXPECT_EQ((*plan.parts)[3].startMs, 9000);
  expect_rect((*plan.parts)[3].rect01, {0, 0, 1, 1});
  EXPECT_EQ(plan.crop_fraction, std::make_pair(0.5, 0.5));
}

}  // namespace
}  // namespace kr::recording
