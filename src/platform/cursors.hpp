#pragma once
// The mouse cursor of the desktop: which cursor shows, its picture, the
// pictures of the cursor theme's standard cursors, and where the pointer is.
//
// On Linux (X11) a cursor's handle is its XFixes serial number, which the
// server gives each cursor once, so a cursor that shows again has the same
// handle. A watcher listens for XFixes cursor-change notifications on a
// connection of its own: asking it which cursor shows sends no request while
// the cursor stays the same. Theme cursors come from Xcursor with the
// desktop's theme and cursor size (the Xcursor.theme and Xcursor.size
// resources, else the library's defaults).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/geometry.hpp"

namespace kr::platform {

// A cursor picture: straight-alpha RGBA bytes, rows top to bottom; fully
// transparent pixels are (0, 0, 0, 0), so equal pictures have equal bytes.
struct CursorImage {
  std::vector<std::uint8_t> rgba;  // width × height × 4 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The hot spot, in pixels from the top-left corner.
  double hotspot_x = 0;
  double hotspot_y = 0;

  friend bool operator==(const CursorImage&, const CursorImage&) = default;
};

// Follows the shown cursor. Used by one thread at a time.
class CursorWatcher {
 public:
  virtual ~CursorWatcher() = default;

  // The handle of the cursor shown now; none when the system cannot tell.
  virtual std::optional<std::uint64_t> shown_cursor() = 0;

  // The picture of the cursor shown now, when it is still `handle` and its
  // sides lie from 1 to 512 pixels; none otherwise.
  virtual std::optional<CursorImage> shown_cursor_image(std::uint64_t handle) = 0;
};

class CursorService {
 public:
  virtual ~CursorService() = default;

  // A watcher of the desktop's cursor; an error sentence when the desktop
  // cannot be reached or cannot report cursors.
  virtual Result<std::unique_ptr<CursorWatcher>, std::string> watch_cursor() const = 0;

  // The picture of the theme's cursor `name` (an X cursor name: "left_ptr",
  // "xterm") at the desktop's cursor size, as an application that asks for
  // that cursor shows it; none when no installed theme has it.
  virtual std::optional<CursorImage> theme_cursor(std::string_view name) const = 0;

  // Where the pointer is, in pixels of the screen; none when the system
  // cannot tell.
  virtual std::optional<Point> pointer_position() const = 0;
};

// A plain black arrow with a white edge, 12 × 19 pixels, hot spot at its tip
// (0, 0): the arrow of a machine that has no cursor theme.
CursorImage builtin_arrow_cursor();

// Straight-alpha RGBA of premultiplied ARGB pixels (one 32-bit value each,
// alpha in the top byte, as X cursors hold them): each colour is
// min(255, (c × 255 + a / 2) / a), and a fully transparent pixel becomes
// (0, 0, 0, 0).
std::vector<std::uint8_t> rgba_from_premultiplied_argb(const std::uint32_t* argb, std::size_t count);

// The desktop this program runs on ($DISPLAY, read at each call).
const CursorService& system_cursors();

// The X server `display_name` (":1"); an empty name means $DISPLAY.
std::unique_ptr<CursorService> x11_cursor_service(std::string display_name);

}  // namespace kr::platform
