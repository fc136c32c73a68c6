#pragma once
// The camera colour grade: the project's grade controls turned into the
// values the composite shader uses.

#include <array>

#include "project/config/color_grade.hpp"

namespace kr::render {

// The camera grade in shader units (25 values). The neutral grade changes
// nothing; the compositor skips grading for it.
struct CameraGrade {
  std::array<float, 3> lift = {0, 0, 0};
  std::array<float, 3> gamma = {1, 1, 1};  // exponents per channel
  std::array<float, 3> gain = {1, 1, 1};
  std::array<float, 3> offset = {0, 0, 0};
  float temperature = 0;
  float tint = 0;
  float contrast = 1;
  float pivot = 0.435f;
  float shadows = 0;
  float highlights = 0;
  float color_boost = 0;
  float saturation = 1;
  float hue_turns = 0;
  float lut_mix = 0;
  float grain = 0;
  float sharpen = 0;
  float grain_seed = 0;

  // True when the first 24 values are those of the neutral grade; the seed
  // is not compared.
  bool is_neutral() const;

  friend bool operator==(const CameraGrade&, const CameraGrade&) = default;
};

// The shader values of the project's camera grade with the LUT intensity,
// grain and sharpen amounts (each clamped to 0..1) and the grain seed.
// Out-of-range controls are clamped; the neutral grade (lift and gamma 0, gain
// master 1, offset master 25, contrast 1, pivot 0.435, saturation and hue 50)
// gives the neutral `CameraGrade` exactly.
CameraGrade color_grade_uniforms(const project::ColorGrade& grade, double lut_intensity, double grain, double sharpen,
                                 float grain_seed);

}  // namespace kr::render
