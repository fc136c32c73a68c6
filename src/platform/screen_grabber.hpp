#pragma once
// Grabbing one rectangle of the screen over and over, as fast as a recorder
// needs it: the display recorder grabs every frame of its video through it.
//
// On Linux the X server's root window is read into shared memory (MIT-SHM,
// one copy in the server and one here), or with XGetImage where the server
// lacks the extension. The parts of the rectangle beyond the screen are black.
// A grabber is used by one thread at a time; open as many as needed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/result.hpp"

namespace kr::platform {

// The rectangle a grabber reads, pixels of the X screen.
struct GrabRegion {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One open grabber of one rectangle.
class ScreenGrabber {
 public:
  virtual ~ScreenGrabber() = default;

  virtual const GrabRegion& region() const = 0;
  // The size of one frame: width × height × 4 bytes.
  std::size_t frame_bytes() const { return std::size_t(region().width) * region().height * 4; }

  // Copies the rectangle as it shows now into `frame` (`frame_bytes()` long):
  // blue, green, red and a fourth byte per pixel, rows from the top without
  // padding. Errors: a sentence when the screen can no longer be read (the X
  // server closed), or when `frame` has the wrong size.
  virtual Result<void> grab(std::span<std::byte> frame) = 0;
};

class ScreenGrabberService {
 public:
  virtual ~ScreenGrabberService() = default;

  // A grabber of `region`, which must be at least 1 × 1 pixels. Errors: a
  // sentence when the screen cannot be opened, or when its pixels are not
  // 32-bit true colour.
  virtual Result<std::unique_ptr<ScreenGrabber>> open_grabber(const GrabRegion& region) const = 0;
};

// The X server `display_name` (":1", ":1.2"); an empty name means $DISPLAY
// as it is when a grabber opens.
std::unique_ptr<ScreenGrabberService> x11_screen_grabber_service(std::string display_name);

}  // namespace kr::platform
