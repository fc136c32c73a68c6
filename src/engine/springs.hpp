#pragma once
// The damped spring that makes the zoomed view, the cursor and the camera box
// glide toward their goals instead of jumping.
//
// A spring is advanced in fixed steps of 1 ms (a shorter last step for a
// fractional time step), so its path does not depend on the frame rate the
// caller renders at. Times are milliseconds; velocity is per second.

#include "project/config/values.hpp"

namespace kr::engine {

// One animated value with its spring parameters. The owner sets the
// parameters once (spring_state); spring_step moves the value.
struct SpringState {
  double position = 0;
  double velocity = 0;  // per second
  double target = 0;
  // Position and velocity are taken as at rest once both are within this of
  // the target; set whenever the target changes.
  double threshold = 0;
  double stiffness = 0;
  double damping = 0;
  double mass = 0;  // 0 or below: every step lands on the target
  double precision = 0.002;
  bool clamp = false;  // damp critically while rushing at the target
};

// A resting spring at 0 with the parameters of `spring`: a missing
// `precision` is 0.002, a missing `clamp` counts as set.
SpringState spring_state(const project::Spring& spring);
// A spring that lands on its target at every step: stiffness 1, damping 1,
// mass 0, precision 0.002, no clamp. The cursor uses it where the
// configuration sets no spring, and while smoothing is off.
SpringState snapping_spring();
// The spring of the cursor's tilt: stiffness 120, damping 8, mass 1,
// precision 0.002, no clamp.
SpringState rotation_spring();

// Puts the spring at rest on `value`: position and target `value`, velocity
// 0, threshold its precision. Parameters stay.
void spring_reset(SpringState& spring, double value);

// Advances `spring` toward `target` by `dt` ms and returns the new position.
// - A target more than the float epsilon away from the stored one replaces it
//   and sets the threshold to max(|position - target|, 1) x precision; also
//   when nothing moves.
// - dt of 0, below 0 or not a number moves nothing.
// - mass of 0 or below (or not a number), or dt above 10000, lands on the
//   target with velocity 0.
// - Otherwise ceil(dt) steps of 1 ms (the last one dt - (ceil(dt) - 1) ms
//   when dt is not whole); after a step with velocity and distance both below
//   the threshold the spring settles on the target and stops.
// - With `clamp` set, a spring that moves toward its target faster than its
//   own frequency would close the distance is damped critically for this
//   call, so it does not overshoot.
double spring_step(SpringState& spring, double target, double dt);

}  // namespace kr::engine
