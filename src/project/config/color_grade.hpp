#pragma once
// The camera's colour grade, `krColorGrade` of the camera section. This header
// stands on its own (it needs only the record machinery), so that code which
// turns a grade into shader values does not pull in the whole configuration.
//
// `lift`, `gamma`, `gain` and `offset` are colour wheels [r, g, b, master]:
// r, g and b shift the channel, the fourth element is the wheel's master
// value. The neutral grade, which leaves the image unchanged, is lift and
// gamma 0,0,0,0; gain 0,0,0,1; offset 0,0,0,25; temperature, tint, colorBoost,
// shadows and highlights 0; contrast 1; pivot 0.435; saturation and hue 50.

#include <array>

#include "project/record.hpp"

namespace kr::project {

using ColorWheel = std::array<double, 4>;

struct ColorGrade {
  ColorWheel lift{};
  ColorWheel gamma{};
  ColorWheel gain{};
  ColorWheel offset{};
  double temperature = 0;  // -100..100; positive warms
  double tint = 0;         // -100..100; positive towards magenta
  double contrast = 0;     // factor around `pivot`
  double pivot = 0;
  double colorBoost = 0;  // vibrance, -100..100
  double shadows = 0;     // -100..100
  double highlights = 0;  // -100..100
  double saturation = 0;  // 50 leaves colours unchanged
  double hue = 0;         // 50 leaves hues unchanged
  JsonMap extra;
};

// Reads a grade object; all thirteen keys are required (the first missing in
// the order above is named). A wheel must be an array of exactly four numbers:
// anything else fails expecting "an array of length 4", a shorter one with
// "invalid length N, expected an array of length 4", a longer one with
// "invalid length N, expected fewer elements in array". Other keys are kept.
ReadResult<ColorGrade> deserialize_color_grade(Json value);
// The wheels as arrays of four numbers, then the nine numbers, then the extras.
Json serialize_color_grade(const ColorGrade& grade);

template <>
struct JsonCodec<ColorGrade> : CodecOf<deserialize_color_grade, serialize_color_grade> {};

// The grade that leaves the picture unchanged, with no extra keys.
ColorGrade neutral_color_grade();
// True when all 25 numbers equal the neutral grade's exactly (NaN never does)
// and the grade has no extra keys, so clearing a neutral grade loses nothing.
bool color_grade_is_default(const ColorGrade& grade);

}  // namespace kr::project
