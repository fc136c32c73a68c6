#pragma once
// Colours of the compositor and the text renderers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kr::render {

// Four floats in 0..1, straight (not premultiplied) alpha. Parsed colours
// hold multiples of 1/255.
struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Reads "#rrggbbaa", "#rrggbb" or "#rgb" (any number of leading '#', Unicode
// white space around it, hex digits in either case). Anything else, non-ASCII
// text included, gives no colour.
std::optional<Rgba> parse_hex_color(std::string_view text);

// Premultiplies 8-bit RGBA pixels in place: for alpha a < 255 each colour
// channel c becomes floor((c * a + 127) / 255); opaque pixels are untouched.
void premultiply_rgba8(std::span<std::uint8_t> pixels);

}  // namespace kr::render
