#include "render/color_grade.hpp"

#include <algorithm>

namespace kr::render {
namespace {

float clamped(double value, double lo, double hi) { return static_cast<float>(std::clamp(value, lo, hi)); }

// A raised wheel (x > 0) gives an exponent below 1, brightening the
// mid-tones; a lowered one darkens them, up to 5 at x = -4.
float gamma_exponent(double sum) {
  const double x = std::clamp(sum, -4.0, 4.0);
  return static_cast<float>(x >= 0 ? 1 / (1 + x) : 1 - x);
}

}  // namespace

bool CameraGrade::is_neutral() const {
  CameraGrade seedless = *this;
  seedless.grain_seed = 0;
  return seedless == CameraGrade{};
}

CameraGrade color_grade_uniforms(const project::ColorGrade& grade, double lut_intensity, double grain,
                                 double sharpen, float grain_seed) {
  CameraGrade out;
  // A wheel is [r, g, b, master].
  for (std::size_t c = 0; c < 3; ++c) {
    out.lift[c] = clamped(grade.lift[c] + grade.lift[3], -1, 1);
    out.gamma[c] = gamma_exponent(grade.gamma[c] + grade.gamma[3]);
    out.gain[c] = clamped(grade.gain[c] + grade.gain[3], 0, 4);
    out.offset[c] = clamped(grade.offset[c] + (grade.offset[3] - 25) / 50, -1, 1);
  }
  out.temperature = clamped(grade.temperature / 100, -1, 1);
  out.tint = clamped(grade.tint / 100, -1, 1);
  out.contrast = clamped(grade.contrast, 0, 4);
  out.pivot = clamped(grade.pivot, 0, 1);
  out.shadows = clamped(grade.shadows / 100, -1, 1);
  out.highlights = clamped(grade.highlights / 100, -1, 1);
  out.color_boost = clamped(grade.colorBoost / 100, -1, 1);
  out.saturation = clamped(grade.saturation / 50, 0, 4);
  out.hue_turns = clamped((grade.hue - 50) / 100, -0.5, 0.5);
  out.lut_mix = clamped(lut_intensity, 0, 1);
  out.grain = clamped(grain, 0, 1);
  out.sharpen = clamped(sharpen, 0, 1);
  out.grain_seed = grain_seed;
  return out;
}

}  // namespace kr::render
