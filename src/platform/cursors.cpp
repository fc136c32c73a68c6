#include "platform/cursors.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace kr::platform {

CursorImage builtin_arrow_cursor() {
  // 'X' edge (black), '.' fill (white), ' ' transparent.
  static constexpr std::array<std::string_view, 19> kRows = {
      "X",          "XX",          "X.X",         "X..X",        "X...X",       "X....X",      "X.....X",
      "X......X",   "X.......X",   "X........X",  "X.........X", "X......XXXXX", "X...X..X",    "X..XX..X",
      "X.X  X..X",  "XX   X..X",   "X     X..X",  "      X..X",  "       XX",
  };
  CursorImage image;
  image.width = 12;
  image.height = static_cast<std::uint32_t>(kRows.size());
  image.rgba.assign(std::size_t{image.width} * image.height * 4, 0);
  for (std::size_t y = 0; y < kRows.size(); ++y) {
    for (std::size_t x = 0; x < kRows[y].size(); ++x) {
      const char c = kRows[y][x];
      if (c == ' ') continue;
      std::uint8_t* pixel = &image.rgba[(y * image.width + x) * 4];
      const std::uint8_t v = c == '.' ? 255 : 0;
      pixel[0] = pixel[1] = pixel[2] = v;
      pixel[3] = 255;
    }
  }
  return image;
}

std::vector<std::uint8_t> rgba_from_premultiplied_argb(const std::uint32_t* argb, std::size_t count) {
  std::vector<std::uint8_t> out(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = argb[i];
    const std::uint32_t a = p >> 24;
    if (a == 0) continue;  // stays (0, 0, 0, 0)
    auto straight = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)); };
    out[i * 4 + 0] = straight((p >> 16) & 0xff);
    out[i * 4 + 1] = straight((p >> 8) & 0xff);
    out[i * 4 + 2] = straight(p & 0xff);
    out[i * 4 + 3] = static_cast<std::uint8_t>(a);
  }
  return out;
}

}  // namespace kr::platform
