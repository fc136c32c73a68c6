#include "engine/springs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kr::engine {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kDefaultPrecision = 0.002;
// Longer steps jump: 10000 sub-steps are as far as one call goes.
constexpr double kMaxSteps = 10000;

void land(SpringState& spring) {
  spring.position = spring.target;
  spring.velocity = 0;
}

}  // namespace

SpringState spring_state(const project::Spring& spring) {
  SpringState state;
  state.stiffness = spring.stiffness;
  state.damping = spring.damping;
  state.mass = spring.mass;
  state.precision = spring.precision.value_or(kDefaultPrecision);
  state.clamp = spring.clamp.value_or(true);
  state.threshold = state.precision;
  return state;
}

SpringState snapping_spring() {
  return spring_state(project::Spring{1, 1, 0, false, kDefaultPrecision});
}

SpringState rotation_spring() {
  return spring_state(project::Spring{120, 8, 1, false, kDefaultPrecision});
}

void spring_reset(SpringState& spring, double value) {
  spring.position = value;
  spring.target = value;
  spring.velocity = 0;
  spring.threshold = spring.precision;
}

double spring_step(SpringState& spring, double target, double dt) {
  if (std::abs(target - spring.target) > kEpsilon) {
    spring.threshold = std::max(std::abs(spring.position - target), 1.0) * spring.precision;
    spring.target = target;
  }
  if (!(dt > 0)) return spring.position;
  if (!(spring.mass > 0) || dt > kMaxSteps) {
    land(spring);
    return spring.position;
  }

  const double to_target = spring.target - spring.position;
  double damping = spring.damping;
  if (spring.clamp && spring.velocity * to_target > 0 &&
      std::abs(to_target) * std::sqrt(spring.stiffness / spring.mass) < std::abs(spring.velocity)) {
    damping = std::max(spring.damping, 2 * std::sqrt(spring.mass * spring.stiffness));
  }

  const double whole = std::ceil(dt);
  const int steps = std::max(static_cast<int>(whole), 1);
  const double last_h = (dt == whole ? 1.0 : dt - (steps - 1)) / 1000;
  for (int i = 1; i <= steps; ++i) {
    const double h = i == steps ? last_h : 0.001;
    const double acceleration =
        (-(spring.position - spring.target) * spring.stiffness - damping * spring.velocity) /
        spring.mass;
    spring.velocity += acceleration * h;
    spring.position += spring.velocity * h;
    if (std::abs(spring.velocity) < spring.threshold &&
        std::abs(spring.position - spring.target) < spring.threshold) {
      land(spring);
      break;
    }
  }
  return spring.position;
}

}  // namespace kr::engine
