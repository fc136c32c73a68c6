#pragma once
// The screenshot the capture-target overlays show behind themselves.

#include <cstddef>
#include <optional>
#include <span>

#include "platform/displays.hpp"
#include "platform/screenshots.hpp"
#include "app/host/app_host.hpp"

namespace kr::app {

// The monitor whose top-left corner (in points: pixels / its scale) is
// nearest to `point` by the sum of the horizontal and vertical distances; the
// first of equals. nullopt without monitors.
std::optional<std::size_t> nearest_monitor(std::span<const platform::MonitorInfo> monitors, PointPos point);

// A screenshot of the monitor nearest to `point` (screen points); nothing
// without monitors or when the capture fails. The overlays load it as the
// texture "screen-backdrop".
std::optional<platform::Screenshot> screen_backdrop(
    PointPos point, const platform::DisplayService& displays = platform::system_displays(),
    const platform::ScreenshotService& screenshots = platform::system_screenshots());

// The name of the backdrop's texture.
inline constexpr const char* kScreenBackdropTexture = "screen-backdrop";

}  // namespace kr::app
