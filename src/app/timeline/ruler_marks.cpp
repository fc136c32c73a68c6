#include "app/timeline/ruler_marks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kr::app {
namespace {

constexpr std::array<double, 12> kSteps{0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300};
constexpr float kViewSlack = 40;
constexpr float kLabelSpacing = 56;
constexpr float kDotSpacing = 8;

float output_x(const TimelineScale& scale, const TimelineAxis& axis, double seconds) {
  return axis_x(scale, axis_ms_from_output(axis, seconds * 1000));
}

// The index of the first tick to walk: one step before the first tick whose
// x reaches the view's left slack (from 0, an hour at 400 px/s would walk
// 14,400 steps before the view).
double first_tick_index(const TimelineScale& scale, const TimelineAxis& axis, double step, float left) {
  const double axis_ms = std::max(axis_ms_at_x(scale, left - kViewSlack), 0.0);
  const double output_s = output_ms_from_axis(axis, axis_ms) / 1000;
  return std::max(std::floor(output_s / step) - 1, 0.0);
}

// The tick after the one at `t` (drawn at `x`): the next step, or, where the
// ticks lie closer than a pixel (a timeline of a length no recording has,
// pieces squeezing output time), the first tick at least a pixel further on,
// since those between could show nothing of their own. So the walk takes
// at most a tick or two per pixel of the view. Infinity when adding the step
// no longer moves the time.
double next_tick(const TimelineScale& scale, const TimelineAxis& axis, double step, double t, float x) {
  const double next = t + step;
  if (!(next > t)) return std::numeric_limits<double>::infinity();
  if (output_x(scale, axis, next) - x >= 1) return next;
  const double on_s = output_ms_from_axis(axis, axis_ms_at_x(scale, x + 1)) / 1000;
  return std::max(next, std::ceil(on_s / step) * step);
}

}  // namespace

double ruler_step_seconds(float px_per_second) {
  for (double step : kSteps) {
    if (step * px_per_second >= 70) return step;
  }
  return 600;
}

std::string ruler_label(double seconds) {
  const double minutes = std::max(std::floor(seconds / 60), 0.0);
  const double rest = seconds - 60 * minutes;
  char text[64];
  if (std::abs(seconds - std::trunc(seconds)) < 0.000001) {
    std::snprintf(text, sizeof text, "%.0f:%02d", minutes, static_cast<int>(std::trunc(rest)));
  } else {
    std::snprintf(text, sizeof text, "%.0f:%04.1f", minutes, rest);
  }
  return text;
}

std::vector<RulerMark> ruler_marks(const TimelineScale& scale, const TimelineAxis& axis, double output_end_ms,
                                   float left, float right) {
  std::vector<RulerMark> marks;
  const double step = ruler_step_seconds(scale.px_per_second);
  const double end_s = std::max(output_end_ms, 1.0) / 1000;
  float last_label = std::numeric_limits<float>::lowest();
  float last_dot = std::numeric_limits<float>::lowest();
  // Ticks advance by adding the step, as a walk from 0 would; the skipped
  // ticks before the view only shift where the walk starts, and it ends at
  // the view's right edge, so it never takes longer than the view is wide.
  double t = first_tick_index(scale, axis, step, left) * step;
  while (t <= step + end_s) {
    const float x = output_x(scale, axis, t);
    if (!(x <= right + kViewSlack)) break;
    const double shown = t;
    t = next_tick(scale, axis, step, t, x);
    if (x < left - kViewSlack) continue;
    if (shown > 0 && x - last_label >= kLabelSpacing) {
      marks.push_back({RulerMark::Kind::Label, x, ruler_label(shown)});
      last_label = x;
    }
    if (x - last_dot >= kDotSpacing) {
      marks.push_back({RulerMark::Kind::Dot, x, {}});
      last_dot = x;
    }
    const float half = output_x(scale, axis, shown + step / 2);
    if (half - last_dot >= kDotSpacing) {
      marks.push_back({RulerMark::Kind::HalfDot, half, {}});
      last_dot = half;
    }
  }
  return marks;
}

}  // namespace kr::app
