#pragma once
// The time ruler's marks: where its labels and dots go at a zoom, computed
// without drawing so that the drawing side (studio/timeline/ruler.hpp) only
// paints them. Labels show output time at the axis places of whole output
// times; labels and dots too close to the previous ones are left out, which
// thins them where slowed pieces squeeze output time.

#include <string>
#include <vector>

#include "app/editor/axis.hpp"

namespace kr::app {

// The tick step in seconds: the first of 0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30,
// 60, 120 and 300 that is at least 70 px at `px_per_second`, else 600.
double ruler_step_seconds(float px_per_second);

// The label of output time `seconds`: "1:05" on whole seconds, "0:02.5"
// otherwise (one decimal, the seconds padded to four characters).
std::string ruler_label(double seconds);

struct RulerMark {
  enum class Kind { Label, Dot, HalfDot };
  Kind kind = Kind::Dot;
  float x = 0;
  std::string text;  // labels only
};

// The marks between `left` - 40 and `right` + 40 for a timeline of
// `output_end_ms` (taken as at least 1 ms): ticks run from 0 by the step up
// to one step past the end. A label needs 56 px from the previous one (none
// at 0), a dot or half-step dot 8 px from the previous dot. Ticks left of the
// view start one step before it, so a far scroll walks only the visible ones.
std::vector<RulerMark> ruler_marks(const TimelineScale& scale, const TimelineAxis& axis, double output_end_ms,
                                   float left, float right);

}  // namespace kr::app
