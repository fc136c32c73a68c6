#pragma once
// The screenshot the capture-target overlays show behind themselves.

#include <cstddef>
#include <optional>
#include <span>

#include "platform/displays.hpp"
#include "platform/screenshots.hpp"
#include "app/host/app_host.hpp"

namespace kr::app {

// A screenshot of `display` (its whole monitor in pixels); nothing when the
// capture fails. The overlays load it as the texture "screen-backdrop".
std::optional<platform::Screenshot> screen_backdrop(
    const platform::Display& display, const platform::ScreenshotService& screenshots = platform::system_screenshots());

// The name of the backdrop's texture.
inline constexpr const char* kScreenBackdropTexture = "screen-backdrop";

}  // namespace kr::app
