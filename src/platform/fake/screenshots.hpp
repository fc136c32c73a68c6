#pragma once
// A screenshot service that cuts its screenshots out of a test's picture of
// the desktop (black outside it), or reports nothing.

#include <optional>

#include "platform/screenshots.hpp"

namespace kr::platform::fake {

class FakeScreenshotService final : public ScreenshotService {
 public:
  // The whole desktop, from pixel 0, 0; nothing to capture when absent.
  std::optional<Screenshot> desktop;

  std::optional<Screenshot> capture_display_screenshot(std::int32_t x, std::int32_t y, std::int32_t width,
                                                       std::int32_t height) const override {
    if (width <= 0 || height <= 0 || !desktop) return std::nullopt;
    Screenshot shot{std::uint32_t(width), std::uint32_t(height), {}};
    shot.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    for (std::int64_t row = 0; row < height; ++row) {
      for (std::int64_t col = 0; col < width; ++col) {
        const std::int64_t sx = x + col, sy = y + row;
        std::uint8_t* dst = &shot.rgba[std::size_t(row * width + col) * 4];
        dst[3] = 255;
        if (sx < 0 || sy < 0 || sx >= std::int64_t(desktop->width) || sy >= std::int64_t(desktop->height)) continue;
        const std::uint8_t* src = &desktop->rgba[std::size_t(sy * std::int64_t(desktop->width) + sx) * 4];
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
    }
    return shot;
  }
};

}  // namespace kr::platform::fake
