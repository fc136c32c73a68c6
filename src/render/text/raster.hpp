#pragma once
// Glyph rasterisation into coverage buffers and the pixel rules of the text
// renderers.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "render/color.hpp"
#include "render/text/shaping.hpp"

namespace kr::render {

// The picture every text renderer returns: width × height RGBA pixels with
// premultiplied alpha, rows top to bottom, transparent black where nothing is
// drawn. It is made on the CPU; before uploading it, fit it to the GPU's
// texture limit (`fit_texture_limit`, texture_fit.hpp) and place the layer
// at the layout size that gives.
struct TextImage {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::vector<std::uint8_t> pixels;  // width × height × 4 bytes

  // A transparent picture of at least 1 × 1.
  static TextImage transparent(std::uint32_t width, std::uint32_t height);

  std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// Adds the coverage of `text`, placed with its origin at (x, baseline), into
// `coverage` (width × height floats, row-major, 0..1). Glyphs are rasterised
// from their outlines with a signed-area accumulation rasteriser; overlapping
// glyphs add up, values never exceed 1, and what falls outside is cut off.
void rasterize_text(const TextFont& font, std::string_view text, float x, float baseline,
                    std::span<float> coverage, std::uint32_t width, std::uint32_t height);

// Blurs `buffer` in place with a box of radius `radius`: a horizontal and a
// vertical pass, each dividing by 2r + 1 even at the edges (as if the buffer
// were surrounded by zeros). Radius 0 leaves it unchanged.
void box_blur(std::span<float> buffer, std::uint32_t width, std::uint32_t height, int radius);

// Coverage (0..1) of the pixel centre (px, py) by a box with centre (cx, cy),
// half sizes (hw, hh) and corner radius r.
float rounded_box_coverage(float px, float py, float cx, float cy, float hw, float hh, float r);

// `v` clamped to 0..255 and rounded half away from zero.
inline std::uint8_t round_to_byte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const auto whole = static_cast<std::uint32_t>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// Lays colour (r, g, b) at coverage `a` over the premultiplied pixel `p`
// (four bytes): each channel becomes (1 − a)·p + a·c·255 (c = 1 for alpha),
// rounded half away from zero and clamped.
void blend_over(std::uint8_t* p, float a, float r, float g, float b);

// Draws `text` with its origin at (x, y) on the baseline into `target` in
// `color` at `opacity`, blurred by `blur` pixels (three box blurs of radius
// round(blur / 2)). When `shadow_mask` is not empty (width × height of the
// target) every drawn pixel raises it to the pixel's coverage. Opacity 0 draws
// nothing; blur reaching past the target's edges is cut off.
void draw_text_layer(TextImage& target, std::span<float> shadow_mask, const TextFont& font,
                     std::string_view text, float x, float y, Rgba color, float opacity,
                     float blur);

}  // namespace kr::render
