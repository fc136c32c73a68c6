#include "render/params.hpp"

#include <algorithm>

namespace kr::render {

Params neutral_params(std::uint32_t width, std::uint32_t height) {
  Params p;
  p.out_size = {static_cast<float>(width), static_cast<float>(height)};
  p.uv = {0, 0, 1, 1};
  p.alpha = 1;
  p.color = {0, 0, 0, 1};
  p.grad_end = {1, 1};
  write_grade(p, CameraGrade{}, 2, 0, 0);
  return p;
}

void write_grade(Params& p, const CameraGrade& g, std::uint32_t lut_size, float texel_width, float texel_height) {
  p.grade_lift = {g.lift[0], g.lift[1], g.lift[2], 0};
  p.grade_gamma = {g.gamma[0], g.gamma[1], g.gamma[2], 1};
  p.grade_gain = {g.gain[0], g.gain[1], g.gain[2], 1};
  p.grade_offset = {g.offset[0], g.offset[1], g.offset[2], 0};
  p.grade_a = {g.temperature, g.tint, g.contrast, g.pivot};
  p.grade_b = {g.shadows, g.highlights, g.color_boost, g.saturation};
  p.grade_c = {g.hue_turns, g.lut_mix, g.grain, g.sharpen};
  p.grade_d = {static_cast<float>(lut_size), texel_width, texel_height, g.grain_seed};
}

std::uint32_t block_stride(std::uint32_t alignment) {
  const std::uint32_t a = std::max(alignment, 1u);
  return a * ((static_cast<std::uint32_t>(kParamsSize) + a - 1) / a);
}

}  // namespace kr::render
