#include "engine/cursor_motion.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace kr::engine {
namespace {

// A gliding spring, so that targets and positions can be told apart.
CursorMotion gliding() { return new_cursor_motion(project::Spring{170, 26, 1, false, 0.002}); }

CursorState at(CursorMotion& motion, const InputTimeline& timeline, double t, double dt = 16) {
  const std::optional<CursorState> state = cursor_state_at(motion, timeline, t, dt, 1, 0, false);
  EXPECT_TRUE(state.has_value());
  return state.value_or(CursorState{});
}

TEST(CursorMotion, SpringsOfANewState) {
  const CursorMotion snapping = new_cursor_motion(std::nullopt);
  EXPECT_EQ(snapping.x.mass, 0);
  EXPECT_EQ(snapping.press_scale.mass, 0);
  EXPECT_EQ(snapping.rotation.stiffness, 120);
  EXPECT_FALSE(snapping.initialised);
  EXPECT_EQ(gliding().y.stiffness, 170);
}

TEST(CursorMotion, AbsentWithoutCursorPoints) {
  CursorMotion motion = gliding();
  InputTimeline timeline;
  timeline.clicks = {{100, 5, 5, true, false}};
  EXPECT_FALSE(cursor_state_at(motion, timeline, 100, 16, 1, 0, true).has_value());
  EXPECT_FALSE(motion.initialised);
}

TEST(CursorMotion, FollowsThePointsAndAFreshPress) {
  InputTimeline timeline;
  timeline.mouse_points = {{10, 20, 0, 1000}, {300, 400, 0, 2000}, {500, 500, 0, 4000}};
  timeline.clicks = {{2500, 50, 60, true, false}, {2600, 50, 60, false, false}};
  CursorMotion motion = gliding();

  // Before the first point the first one counts; the first call snaps.
  const CursorState first = at(motion, timeline, 0);
  EXPECT_EQ(first.x, 10);
  EXPECT_EQ(first.y, 20);
  EXPECT_EQ(first.press_scale, 1);
  EXPECT_EQ(first.rotation, 0);
  EXPECT_EQ(motion.start_ms, 0);

  const CursorState gliding_on = at(motion, timeline, 2000);
  EXPECT_EQ(motion.x.target, 300);
  EXPECT_GT(gliding_on.x, 10);
  EXPECT_LT(gliding_on.x, 300);

  struct Target {
    double t;
    double x;
    double y;
    double press;
  };
  const Target targets[] = {
      {2499, 300, 400, 1},    // before the press
      {2500, 50, 60, 0.9},    // the press pulls the cursor
      {2599, 50, 60, 0.9},    // held until the release
      {2600, 50, 60, 1},      // released, still within 500 ms of the press
      {3000, 50, 60, 1},      // exactly 500 ms after it
      {3001, 300, 400, 1},    // back on the recorded path
  };
  for (const Target& target : targets) {
    at(motion, timeline, target.t);
    EXPECT_EQ(motion.x.target, target.x) << target.t;
    EXPECT_EQ(motion.y.target, target.y) << target.t;
    EXPECT_EQ(motion.press_scale.target, target.press) << target.t;
  }
}

TEST(CursorMotion, LatestPressWinsWhateverTheListOrder) {
  InputTimeline timeline;
  timeline.mouse_points = {{0, 0, 0, 0}};
  timeline.clicks = {{900, 9, 9, true, false}, {800, 8, 8, true, true}};
  CursorMotion motion = new_cursor_motion(std::nullopt);
  const CursorState state = at(motion, timeline, 1000);
  EXPECT_EQ(state.x, 9);
  EXPECT_EQ(state.press_scale, 0.9);
}

TEST(CursorMotion, TiltFollowsHorizontalSpeedWithinLimits) {
  // Moving right at 5 units per ms, a point every 10 ms.
  InputTimeline timeline;
  for (int i = 0; i <= 300; ++i) timeline.mouse_points.push_back({5.0 * 10 * i, 0, 0, 10.0 * i});
  CursorMotion motion = new_cursor_motion(std::nullopt);
  for (double t = 0; t < 500; t += 10) {
    const auto state = cursor_state_at(motion, timeline, t, 10, 1, 3, true);
    EXPECT_EQ(state->rotation, 3) << t;  // still inside the first 500 ms: base rotation only
  }
  EXPECT_NEAR(motion.smoothed_speed, 5, 0.1);
  for (double t = 500; t < 3000; t += 10) {
    cursor_state_at(motion, timeline, t, 10, 1, 3, true);
    EXPECT_GT(motion.rotation.target, 0) << t;
    EXPECT_LE(motion.rotation.target, 20) << t;
  }
  EXPECT_EQ(motion.rotation.target, 20);  // 5 x 12 is held at 20
  // The pointer stopped at 3000: 120 ms later the speed counts as 0.
  for (double t = 3000; t < 4500; t += 10) cursor_state_at(motion, timeline, t, 10, -1, 3, true);
  EXPECT_NEAR(motion.rotation.target, 0, 0.01);

  // Leftward with a large ratio is held at -20; with the switch off the
  // target is 0.
  InputTimeline left;
  for (int i = 0; i <= 300; ++i) left.mouse_points.push_back({-10.0 * i, 0, 0, 10.0 * i});
  CursorMotion leaning = new_cursor_motion(std::nullopt);
  CursorMotion upright = new_cursor_motion(std::nullopt);
  for (double t = 0; t < 2000; t += 10) {
    cursor_state_at(leaning, left, t, 10, 50, 0, true);
    cursor_state_at(upright, left, t, 10, 50, 0, false);
  }
  EXPECT_EQ(leaning.rotation.target, -20);
  EXPECT_EQ(upright.rotation.target, 0);
}

TEST(CursorMotion, BackwardStepLeavesTheSmoothedSpeed) {
  InputTimeline timeline;
  timeline.mouse_points = {{0, 0, 0, 0}, {100, 0, 0, 10}};
  CursorMotion motion = new_cursor_motion(std::nullopt);
  cursor_state_at(motion, timeline, 20, 20, 1, 0, true);
  const double speed = motion.smoothed_speed;
  EXPECT_GT(speed, 0);
  for (double dt : {-1000.0, std::nan("")}) {
    cursor_state_at(motion, timeline, 20, dt, 1, 0, true);
    EXPECT_EQ(motion.smoothed_speed, speed) << dt;
  }
}

}  // namespace
}  // namespace kr::engine
