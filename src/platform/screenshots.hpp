#pragma once
// Screenshots of the desktop: what the area and window selection overlays
// show behind themselves.
//
// On Linux the X server's root window is read (XGetImage); a rectangle that
// reaches beyond the screen is black there. Every call uses a connection of
// its own, so a service may be used from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kr::platform {

// An RGBA image: four bytes per pixel (red, green, blue, alpha), rows from
// the top, no padding. Alpha is always 255.
struct Screenshot {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

class ScreenshotService {
 public:
  virtual ~ScreenshotService() = default;

  // The rectangle (pixels of the virtual desktop) as it shows now. Nothing
  // when the width or height is not positive (the screen is not touched
  // then), or when the desktop cannot be read.
  virtual std::optional<Screenshot> capture_display_screenshot(std::int32_t x, std::int32_t y, std::int32_t width,
                                                               std::int32_t height) const = 0;
};

// The desktop this program runs on ($DISPLAY, read at each call).
const ScreenshotService& system_screenshots();

// The X server `display_name` (":1"); an empty name means $DISPLAY.
std::unique_ptr<ScreenshotService> x11_screenshot_service(std::string display_name);

}  // namespace kr::platform
