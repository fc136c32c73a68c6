#pragma once
// Grabbing one rectangle of the screen over and over, as fast as a recorder
// needs it: the display recorder grabs every frame of its video through it.
// Frames come as I420 (`platform/i420.hpp`), converted while they are copied
// out of the X server's image, so the encoder gets 1.5 bytes a pixel.
//
// On Linux the X server's root window is read into shared memory (MIT-SHM,
// one copy in the server and the conversion here), or with XGetImage where
// the server lacks the extension. The parts of the rectangle beyond the
// screen are black.
//
// A grab can leave windows out (the program's own: its recording controls
// and camera bubble) and can grab one window's own picture instead of the
// screen (a Window take). Both need the X server's Composite extension,
// which keeps every top-level window's picture whole in a pixmap of its own
// while the grabber lives; `windows_apart` says whether the server has it.
// A grabber is used by one thread at a time; open as many as needed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/i420.hpp"
#include "platform/unsupported.hpp"
#include "platform/windows.hpp"

namespace kr::platform {

// The rectangle a grabber reads, pixels of the X screen. Its sides are even
// (I420 halves them).
struct GrabRegion {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What a grabber shows in place of the plain screen. Window handles are X
// window ids (`WindowHandle`).
struct GrabScene {
  // Windows kept out of every frame: where one stands, the frame shows what
  // lies beneath it (the other windows in their stacking order, then the
  // root window's background picture, or black without one). A window
  // manager's frame around one is left out with it. Windows that are not
  // shown, or gone, are passed over; they may show and move at any time.
  std::vector<WindowHandle> hidden_windows;
  // A Window take: every frame is this window's own picture (its window
  // manager frame included), whatever covers it, wherever it moves, scaled
  // to fit the region's size (centred, black around it) when its size is
  // another; while it is minimised its last picture stays. Once it is
  // closed, grabs fail with "The window being recorded was closed.". The
  // region's position is then unused.
  std::optional<WindowHandle> window;
};

// One open grabber of one rectangle.
class ScreenGrabber {
 public:
  virtual ~ScreenGrabber() = default;

  virtual const GrabRegion& region() const = 0;
  // The size of one frame: `i420_frame_bytes` of the region.
  std::size_t frame_bytes() const { return i420_frame_bytes(region().width, region().height); }

  // Copies the rectangle as it shows now (see `GrabScene`) into `frame`
  // (`frame_bytes()` long) as I420. Errors: a sentence when the screen can no
  // longer be read (the X server closed), when the recorded window was
  // closed, or when `frame` has the wrong size.
  virtual Result<void> grab(std::span<std::byte> frame) = 0;
};

class ScreenGrabberService {
 public:
  virtual ~ScreenGrabberService() = default;

  // Whether grabbers can keep windows apart (`GrabScene`). X11 needs the
  // Composite extension; without it Unsupported, and a grabber opened with
  // a scene grabs the plain screen of its region.
  virtual Result<void, Unsupported> windows_apart() const = 0;

  // A grabber of `region`, which must be at least 2 × 2 pixels with even
  // sides, showing `scene` where the server can. Errors: a sentence when
  // the screen cannot be opened, or when its pixels are not 32-bit true
  // colour.
  virtual Result<std::unique_ptr<ScreenGrabber>> open_grabber(const GrabRegion& region,
                                                              const GrabScene& scene) const = 0;
};

// The X server `display_name` (":1", ":1.2"); an empty name means $DISPLAY
// as it is when a grabber opens.
std::unique_ptr<ScreenGrabberService> x11_screen_grabber_service(std::string display_name);

}  // namespace kr::platform
