#include "engine/springs.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace kr::engine {
namespace {

SpringState bouncy(double position, double velocity, bool clamp = false) {
  SpringState spring = spring_state(project::Spring{100, 0.5, 1, clamp, 0.002});
  spring_reset(spring, position);
  spring.velocity = velocity;
  return spring;
}

TEST(Springs, ParametersFromTheConfiguration) {
  const SpringState plain = spring_state(project::Spring{170, 26, 1, std::nullopt, std::nullopt});
  EXPECT_EQ(plain.stiffness, 170);
  EXPECT_EQ(plain.damping, 26);
  EXPECT_EQ(plain.mass, 1);
  EXPECT_EQ(plain.precision, 0.002);
  EXPECT_TRUE(plain.clamp);  // a missing clamp counts as set
  const SpringState set = spring_state(project::Spring{1, 2, 3, false, 0.5});
  EXPECT_FALSE(set.clamp);
  EXPECT_EQ(set.precision, 0.5);

  const SpringState snap = snapping_spring();
  EXPECT_EQ(snap.mass, 0);
  EXPECT_FALSE(snap.clamp);
  const SpringState tilt = rotation_spring();
  EXPECT_EQ(tilt.stiffness, 120);
  EXPECT_EQ(tilt.damping, 8);
  EXPECT_EQ(tilt.mass, 1);
  EXPECT_FALSE(tilt.clamp);
}

TEST(Springs, LandsOnTheTargetWithoutMassOrForLongSteps) {
  SpringState snap = snapping_spring();
  EXPECT_EQ(spring_step(snap, 42, 16), 42);
  EXPECT_EQ(snap.velocity, 0);

  SpringState spring = bouncy(0, 3);
  EXPECT_EQ(spring_step(spring, 500, 20000), 500);  // above the 10000-step cap
  EXPECT_EQ(spring.velocity, 0);

  SpringState at_cap = bouncy(0, 0);
  EXPECT_NE(spring_step(at_cap, 500, 10000), 500);  // 10000 steps still run
}

TEST(Springs, NoTimeMovesNothingButTakesTheTarget) {
  for (double dt : {0.0, -5.0, std::nan("")}) {
    SpringState spring = bouncy(10, 7);
    EXPECT_EQ(spring_step(spring, 30, dt), 10) << dt;
    EXPECT_EQ(spring.velocity, 7);
    EXPECT_EQ(spring.target, 30);
    EXPECT_EQ(spring.threshold, 20 * 0.002);  // max(|10 - 30|, 1) x precision
  }
  SpringState near = bouncy(0, 0);
  spring_step(near, 0.25, 0);
  EXPECT_EQ(near.threshold, 0.002);  // the distance counts as at least 1
  // A target within the float epsilon of the stored one keeps the threshold.
  near.threshold = 9;
  spring_step(near, std::nextafter(0.25, 1.0), 0);
  EXPECT_EQ(near.threshold, 9);
  EXPECT_EQ(near.target, 0.25);
}

TEST(Springs, FractionalStepEndsWithAShortStep) {
  SpringState whole = bouncy(0, 0);
  SpringState split = whole;
  spring_step(whole, 100, 16.5);
  for (int i = 0; i < 16; ++i) spring_step(split, 100, 1);
  spring_step(split, 100, 0.5);
  EXPECT_EQ(whole.position, split.position);
  EXPECT_EQ(whole.velocity, split.velocity);

  SpringState longer = bouncy(0, 0);
  spring_step(longer, 100, 17);
  EXPECT_NE(longer.position, whole.position);
  EXPECT_GT(whole.position, 0);
}

TEST(Springs, SettlesExactlyOnTheTarget) {
  SpringState spring = spring_state(project::Spring{170, 26, 1, false, 0.01});
  spring_reset(spring, 0);
  for (int i = 0; i < 300 && spring.position != 5; ++i) spring_step(spring, 5, 16);
  EXPECT_EQ(spring.position, 5);
  EXPECT_EQ(spring.velocity, 0);
}

TEST(Springs, ClampKeepsARushingSpringFromPassingItsTarget) {
  // Heading for 1 at 11 units/s with a frequency of 10/s: rushing.
  double clamped_max = 0;
  double free_max = 0;
  SpringState clamped = bouncy(0, 11, true);
  SpringState free = bouncy(0, 11, false);
  for (int i = 0; i < 250; ++i) {
    clamped_max = std::max(clamped_max, spring_step(clamped, 1, 16));
    free_max = std::max(free_max, spring_step(free, 1, 16));
  }
  EXPECT_LE(clamped_max, 1);
  EXPECT_EQ(clamped.position, 1);
  EXPECT_GT(free_max, 2);
}

}  // namespace
}  // namespace kr::engine
