#include "render/color.hpp"

#include "core/utf8.hpp"

namespace kr::render {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Rgba> parse_hex_color(std::string_view text) {
  if (!core::is_valid_utf8(text)) return std::nullopt;
  std::string_view s = core::trim_unicode_white_space(text);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  int v[8];
  for (std::size_t i = 0; i < s.size() && i < 8; ++i) {
    v[i] = hex_digit(s[i]);
    if (v[i] < 0) return std::nullopt;
  }
  auto pair = [&](int i) { return static_cast<float>(v[i] * 16 + v[i + 1]) / 255.0f; };
  switch (s.size()) {
    case 8: return Rgba{pair(0), pair(2), pair(4), pair(6)};
    case 6: return Rgba{pair(0), pair(2), pair(4), 1.0f};
    case 3:
      return Rgba{static_cast<float>(17 * v[0]) / 255.0f, static_cast<float>(17 * v[1]) / 255.0f,
                  static_cast<float>(17 * v[2]) / 255.0f, 1.0f};
    default: return std::nullopt;
  }
}

void premultiply_rgba8(std::span<std::uint8_t> pixels) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const unsigned a = pixels[i + 3];
    if (a == 255) continue;
    for (int k = 0; k < 3; ++k) pixels[i + k] = static_cast<std::uint8_t>((pixels[i + k] * a + 127) / 255);
  }
}

}  // namespace kr::render
