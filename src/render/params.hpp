#pragma once
// The uniform block of one composited quad, laid out byte for byte as the
// composite shader reads it (std140, 384 bytes).

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/color_grade.hpp"

namespace kr::render {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;
  friend bool operator==(const Vec4&, const Vec4&) = default;
};

// What the fragment stage computes for a quad.
enum class ShaderMode : std::uint32_t {
  Solid = 0,          // rounded rectangle of one colour
  Textured = 1,       // rounded opaque picture, optionally camera-graded
  Gradient = 2,       // linear gradient over the frame
  Shadow = 3,         // feathered drop shadow
  Sprite = 4,         // premultiplied sprite, rotated about a pivot
  MaskBlur = 5,       // blurred and tinted rounded area of a picture
  Highlight = 6,      // dimmed rounded area with undimmed holes
  Click = 7,          // disc with a ring
  Premultiplied = 8,  // rounded premultiplied picture, optionally blurred
};

// One quad's uniform block. Positions are output pixels, origin top-left, y
// down. Colours are straight RGBA 0..1; the shader premultiplies.
//
// Per mode: `grad_start`/`grad_end` hold the gradient ends as fractions of
// the frame (mode 2), the shadow offset (mode 3, start only) or the clip
// window of blur taps (modes 5 and 8). `extra`: mode 3 x = shadow falloff;
// modes 5 and 8 xy = blur radius in texture coordinates, mode 5 z = tint;
// mode 7 x = disc radius, y = ring half-width. `stops`: gradient stops
// (r, g, b, position) in mode 2, holes (x, y, w, h) in mode 6, the ring colour
// in stops[0] in mode 7, and for a graded camera body (mode 1, grade 1) the
// look-up table's domain: stops[0].xyz = minimum, stops[1].xyz = maximum.
struct Params {
  Vec2 out_size;
  Vec2 pivot;
  Vec4 dst;  // x, y, w, h
  Vec4 uv;   // left, top, right, bottom in texture coordinates
  float radius = 0;
  std::uint32_t mode = 0;
  float blur = 0;
  float alpha = 1;
  Vec4 color;
  Vec2 grad_start;
  Vec2 grad_end;
  float rotation = 0;  // radians, clockwise on screen
  std::uint32_t mirror = 0;
  std::uint32_t stop_count = 0;
  std::uint32_t grade = 0;
  Vec4 extra;
  std::array<Vec4, 8> stops;
  Vec4 grade_lift;    // r, g, b, 0
  Vec4 grade_gamma;   // exponents r, g, b, 1
  Vec4 grade_gain;    // r, g, b, 1
  Vec4 grade_offset;  // r, g, b, 0
  Vec4 grade_a;       // temperature, tint, contrast, pivot
  Vec4 grade_b;       // shadows, highlights, colour boost, saturation
  Vec4 grade_c;       // hue turns, LUT mix, grain, sharpen
  Vec4 grade_d;       // LUT size, texel width, texel height, grain seed

  friend bool operator==(const Params&, const Params&) = default;
};

static_assert(sizeof(Params) == 384);
static_assert(offsetof(Params, dst) == 16 && offsetof(Params, radius) == 48 && offsetof(Params, color) == 64 &&
              offsetof(Params, rotation) == 96 && offsetof(Params, extra) == 112 && offsetof(Params, stops) == 128 &&
              offsetof(Params, grade_lift) == 256 && offsetof(Params, grade_d) == 368);

constexpr std::size_t kParamsSize = sizeof(Params);

// The block every quad starts from: the frame size, uv (0, 0, 1, 1), alpha 1,
// opaque black, gradient end (1, 1), and the neutral grade with LUT size 2.
Params neutral_params(std::uint32_t width, std::uint32_t height);

// Writes `grade` into the grade vectors, with the LUT size n and the texel
// size of the graded texture in `grade_d`.
void write_grade(Params& params, const CameraGrade& grade, std::uint32_t lut_size, float texel_width,
                 float texel_height);

// Bytes from one block to the next in the uniform buffer: 384 rounded up to
// a multiple of the device's offset alignment (at least 1).
std::uint32_t block_stride(std::uint32_t alignment);

}  // namespace kr::render
