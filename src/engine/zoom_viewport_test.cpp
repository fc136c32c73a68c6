#include "engine/zoom_viewport.hpp"

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kr::engine {
namespace {

using project::Point;
using project::Rect;

project::Zoom zoom_range(std::string type, double start, double end, double level,
                         std::optional<Point> target = std::nullopt) {
  project::Zoom zoom;
  zoom.type = std::move(type);
  zoom.sourceStartMs = start;
  zoom.sourceEndMs = end;
  zoom.zoom = level;
  zoom.manualTargetPoint = target;
  return zoom;
}

// A 1000 x 500 area at the origin drawing a 1000 x 500 screen.
ZoomPlan plan_of(std::vector<ZoomPlanEntry> entries, bool early = false) {
  ZoomPlan plan;
  plan.entries = std::move(entries);
  plan.frame_area = Rect{0, 0, 1000, 500};
  plan.screen_width = 1000;
  plan.screen_height = 500;
  plan.start_animation_early = early;
  const SpringState spring = spring_state(project::Spring{170, 26, 1, false, 0.002});
  plan.x = plan.y = plan.width = plan.height = spring;
  return plan;
}

constexpr Point kRest{0.5, 0.5};

TEST(ZoomViewport, ViewAtATime) {
  const FollowPath ramp{{{0, 0}, {1, 1}}, 1000};
  struct Case {
    const char* name;
    ZoomPlan plan;
    double t;
    ZoomViewport view;
  };
  const Case cases[] = {
      // 500 - 0.9 x 2000 = -1300, held at -1000 so the right edge stays covered.
      {"level 2 at the right", plan_of({{zoom_range("manual", 0, 5000, 2, Point{0.9, 0.5}), {}}}),
       100, {-1000, -250, 2000, 1000, false}},
      {"level below 1 counts as 1",
       plan_of({{zoom_range("manual", 0, 5000, 0.5, Point{0.9, 0.5}), {}}}), 100,
       {0, 0, 1000, 500, false}},
      {"manual without a target looks at the centre",
       plan_of({{zoom_range("manual", 0, 5000, 2), {}}}), 100, {-500, -250, 2000, 1000, false}},
      {"follow zoom without a path looks at the centre",
       plan_of({{zoom_range("follow-click-groups", 0, 5000, 2), {}}}), 100,
       {-500, -250, 2000, 1000, false}},
      {"follow zoom halfway between two samples",
       plan_of({{zoom_range("follow-click-groups", 1000, 5000, 2), ramp}}), 1005,
       {-500, -250, 2000, 1000, false}},
      {"follow zoom past its path keeps the last sample",
       plan_of({{zoom_range("follow-click-groups", 1000, 5000, 2), ramp}}), 4000,
       {-1000, -500, 2000, 1000, false}},
      {"the end is not in the range",
       plan_of({{zoom_range("manual", 0, 5000, 2, Point{0.9, 0.5}), {}}}), 5000,
       {0, 0, 1000, 500, false}},
      {"100 ms early without the early start rests",
       plan_of({{zoom_range("manual", 1000, 5000, 2, Point{0, 0}), {}}}), 900,
       {0, 0, 1000, 500, false}},
      {"100 ms early with the early start zooms",
       plan_of({{zoom_range("manual", 1000, 5000, 2, Point{0, 0}), {}}}, true), 900,
       {0, 0, 2000, 1000, false}},
      {"351 ms early rests", plan_of({{zoom_range("manual", 1000, 5000, 2, Point{0, 0}), {}}}, true),
       649, {0, 0, 1000, 500, false}},
      {"the first matching entry wins",
       plan_of({{zoom_range("manual", 0, 5000, 2, Point{0, 0}), {}},
                {zoom_range("manual", 0, 5000, 3, Point{1, 1}), {}}}),
       100, {0, 0, 2000, 1000, false}},
      {"a target outside 0..1 is clamped",
       plan_of({{zoom_range("manual", 0, 5000, 2, Point{-3, 7}), {}}}), 100,
       {0, -500, 2000, 1000, false}},
  };
  for (const Case& c : cases) {
    const ZoomViewport view = zoom_viewport_at(c.plan, c.t, kRest);
    EXPECT_DOUBLE_EQ(view.x, c.view.x) << c.name;
    EXPECT_DOUBLE_EQ(view.y, c.view.y) << c.name;
    EXPECT_DOUBLE_EQ(view.width, c.view.width) << c.name;
    EXPECT_DOUBLE_EQ(view.height, c.view.height) << c.name;
    EXPECT_EQ(view.instant, c.view.instant) << c.name;
  }
}

TEST(ZoomViewport, RestPointAndSmallScreens) {
  ZoomPlan plan = plan_of({});
  plan.screen_width = 600;  // narrower than the area: centred, rest point unused
  const ZoomViewport view = zoom_viewport_at(plan, 0, Point{1, 1});
  EXPECT_EQ(view.x, 200);
  EXPECT_EQ(view.y, 0);  // the height fills the area exactly

  plan.frame_area = Rect{10, 20, 500, 250};  // the screen is larger: the rest point shows
  const ZoomViewport rest = zoom_viewport_at(plan, 0, Point{1, 0});
  EXPECT_EQ(rest.x, 10 + 500 - 600);
  EXPECT_EQ(rest.y, 20);
}

TEST(ZoomViewport, SmoothedViewSnapsFirstThenGlides) {
  ZoomPlan plan = plan_of({{zoom_range("manual", 1000, 5000, 2, Point{0, 0}), {}}});
  const Rect first = zoom_viewport_smoothed(plan, 0, kRest, 16);
  EXPECT_TRUE(plan.initialised);
  EXPECT_EQ(first.width, 1000);

  const Rect gliding = zoom_viewport_smoothed(plan, 1000, kRest, 16);
  EXPECT_GT(gliding.width, 1000);
  EXPECT_LT(gliding.width, 2000);
  Rect settled = gliding;
  for (int i = 0; i < 200; ++i) settled = zoom_viewport_smoothed(plan, 1016 + 16 * i, kRest, 16);
  EXPECT_EQ(settled.width, 2000);
  EXPECT_EQ(settled.x, 0);
}

TEST(ZoomViewport, InstantZoomResetsTheSprings) {
  project::Zoom instant = zoom_range("manual", 1000, 5000, 2, Point{1, 1});
  instant.hasInstantAnimation = true;
  ZoomPlan plan = plan_of({{instant, {}}});
  zoom_viewport_smoothed(plan, 0, kRest, 16);
  const Rect jumped = zoom_viewport_smoothed(plan, 1000, kRest, 16);
  EXPECT_EQ(jumped.x, -1000);
  EXPECT_EQ(jumped.width, 2000);
  EXPECT_EQ(plan.width.position, 2000);
  EXPECT_EQ(plan.width.velocity, 0);
  EXPECT_EQ(plan.width.threshold, plan.width.precision);
  // Leaving it glides back.
  EXPECT_LT(zoom_viewport_smoothed(plan, 5000, kRest, 16).width, 2000);
}

// The pointer over a 1000 x 1000 reference: at (100, 500) until `step_ms`,
// then at (900, 500).
InputTimeline pointer_step(double step_ms) {
  InputTimeline timeline;
  timeline.mouse_points = {{100, 500, 0, 0}, {900, 500, 0, step_ms}};
  return timeline;
}

constexpr Rect kReference{0, 0, 1000, 1000};

TEST(ZoomFollowPath, SampleCountAndEmptyPaths) {
  const InputTimeline timeline = pointer_step(2000);
  const FollowPath path = zoom_follow_path(timeline, 1000, 1095, kReference, Point{1, 1});
  EXPECT_EQ(path.samples.size(), 11u);
  EXPECT_EQ(path.start_ms, 1000);

  for (double end : {1000.0, 900.0, std::nan("")}) {
    const FollowPath empty = zoom_follow_path(timeline, 1000, end, kReference, Point{1, 1});
    EXPECT_TRUE(empty.samples.empty()) << end;
    EXPECT_EQ(empty.start_ms, 0);
  }
  EXPECT_TRUE(zoom_follow_path({}, 1000, 5000, kReference, Point{1, 1}).samples.empty());
}

TEST(ZoomFollowPath, LeadsThePointerBy150Ms) {
  const FollowPath path =
      zoom_follow_path(pointer_step(2000), 1000, 4000, kReference, Point{1, 1});
  ASSERT_EQ(path.samples.size(), 301u);
  // The pointer jumps from 0.1 to 0.9 at 2000; with the dead zone of 0.1 the
  // followed point goes from 0.1 to 0.8, passing halfway at 2000 - 150.
  EXPECT_NEAR(path.samples[40].x, 0.1, 1e-12);
  EXPECT_NEAR(path.samples[300].x, 0.8, 1e-12);
  const std::size_t halfway = (2000 - 150 - 1000) / 10;
  EXPECT_LT(path.samples[halfway - 1].x, 0.45);
  EXPECT_GT(path.samples[halfway].x, 0.45);
  EXPECT_NEAR(path.samples[halfway].y, 0.5, 1e-12);
  for (std::size_t k = 1; k < path.samples.size(); ++k) {
    EXPECT_GE(path.samples[k].x, path.samples[k - 1].x);
  }
}

TEST(ZoomFollowPath, DeadZoneScalesWithTheVisibleFraction) {
  // Moves of 80 units (0.08) stay inside a dead zone of 0.1 but leave one of 0.05.
  InputTimeline timeline;
  timeline.mouse_points = {{500, 500, 0, 0}, {580, 580, 0, 2000}};
  const FollowPath path = zoom_follow_path(timeline, 1000, 4000, kReference, Point{1, 0.5});
  EXPECT_NEAR(path.samples.back().x, 0.5, 1e-12);
  EXPECT_NEAR(path.samples.back().y, 0.58 - 0.05, 1e-12);
}

TEST(ZoomFollowPath, FollowsARecentCaretAndStartsWhereThePointerWas) {
  InputTimeline timeline;
  timeline.mouse_points = {{100, 100, 0, 0}, {300, 300, 0, 1600}};
  timeline.caret_points = {{500, 900, 900}, {3000, 100, 100}};
  const FollowPath path = zoom_follow_path(timeline, 1000, 2000, kReference, Point{0.1, 0.1});
  // The caret at 500 is newer than the cursor point at 0: the path starts on
  // it; the cursor point at 1600 is newer again and takes over.
  EXPECT_NEAR(path.samples.front().x, 0.9, 1e-12);
  EXPECT_NEAR(path.samples.back().x, 0.3 + 0.01, 1e-12);
  EXPECT_NEAR(path.samples.back().y, 0.3 + 0.01, 1e-12);

  // A cursor point later than the time still counts as the pointer there, so
  // an earlier caret is not more recent than it.
  InputTimeline late_cursor;
  late_cursor.mouse_points = {{200, 200, 0, 5000}};
  late_cursor.caret_points = {{500, 900, 900}};
  const FollowPath before = zoom_follow_path(late_cursor, 1000, 2000, kReference, Point{1, 1});
  EXPECT_NEAR(before.samples.front().x, 0.2, 1e-12);

  // Caret points alone are enough; before the first one the follow point
  // starts at the centre.
  InputTimeline carets;
  carets.caret_points = {{5000, 1000, 0}};
  const FollowPath late = zoom_follow_path(carets, 1000, 2000, kReference, Point{1, 1});
  ASSERT_FALSE(late.samples.empty());
  EXPECT_NEAR(late.samples.front().x, 0.5, 1e-12);
  EXPECT_NEAR(late.samples.front().y, 0.5, 1e-12);
}

TEST(ZoomFollowPath, AnEndlessZoomStopsWhereThePointerRests) {
  const InputTimeline timeline = pointer_step(2000);
  const FollowPath path = zoom_follow_path(timeline, 1000, 1e15, kReference, Point{1, 1});
  EXPECT_LE(path.samples.size(), (1u << 20) + 1);
  EXPECT_GT(path.samples.size(), 1000u);
  EXPECT_NEAR(path.samples.back().x, 0.8, 1e-12);
}

}  // namespace
}  // namespace kr::engine
