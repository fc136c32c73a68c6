#pragma once
// The X11 plumbing that the display, window and screenshot services share:
// one short-lived connection per operation, X errors caught per connection
// instead of ending the program, and typed property reads. New X11 code of
// the platform library goes through it. Only the Linux sources include this
// (it brings in Xlib and its macros).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kr::platform::x11 {

// A connection to one X server, closed when destroyed. X errors caused by
// requests on it are recorded (see `take_error`) instead of reaching Xlib's
// default handler, which would end the program; errors on other connections
// (a toolkit's own) still go to whichever handler was installed before.
class Connection {
 public:
  // Opens `display_name` (empty: $DISPLAY). Nothing when no X server answers.
  static std::optional<Connection> open(const std::string& display_name);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&&) = delete;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  ::Display* display() const { return display_; }
  ::Window root() const { return DefaultRootWindow(display_); }

  // The atom of `name`, made when the server does not know it yet.
  ::Atom atom(const char* name) const;

  // Waits until the server has handled every request so far, then reports
  // and forgets whether any of them failed since the last call.
  bool sync_failed();

 private:
  explicit Connection(::Display* display);
  ::Display* display_;
};

// A window property as read: its type, element size (8, 16 or 32) and
// elements. Elements of 32-bit properties are held as unsigned long, as Xlib
// delivers them.
struct Property {
  ::Atom type = 0;
  int format = 0;
  std::vector<unsigned char> bytes;      // format 8
  std::vector<unsigned long> elements;   // format 16 and 32
};

// Reads `property` of `window`; nothing when it is missing, the window is
// gone, or its type differs from `type` (AnyPropertyType takes any).
std::optional<Property> read_property(Connection& connection, ::Window window, ::Atom property,
                                      ::Atom type = AnyPropertyType);

// The 32-bit elements of a property of the given type (CARDINAL, ATOM,
// WINDOW); empty when missing.
std::vector<unsigned long> read_longs(Connection& connection, ::Window window, const char* property, ::Atom type);

// The first element of `read_longs`, when there is one.
std::optional<unsigned long> read_long(Connection& connection, ::Window window, const char* property, ::Atom type);

// The window's title: `_NET_WM_NAME` (UTF-8), else WM_NAME in whatever
// encoding it holds. Invalid UTF-8 becomes U+FFFD; empty when it has none.
std::string window_title(Connection& connection, ::Window window);

// The window manager's check window when an EWMH window manager runs (the
// root's `_NET_SUPPORTING_WM_CHECK` names a window that names itself).
std::optional<::Window> window_manager_check(Connection& connection);

// The scale of the screen: the `Xft.dpi` resource of the connection's screen
// (its root's RESOURCE_MANAGER property, else screen 0's) by
// `scale_from_dpi`; 1 without it.
double screen_scale(Connection& connection);

// Whether the server has the Composite extension at version 0.2 or later
// (windows redirected into pixmaps that a client may name and read).
bool composite_available(Connection& connection);

// The top-level window that holds `window`: the child of the root window
// that it is or lies inside (a window manager's frame around it). Nothing
// when `window` is gone or is the root itself.
std::optional<::Window> top_level_of(Connection& connection, ::Window window);

// Hertz of a display mode: pixels per second over pixels per frame, where a
// double-scanned mode shows each line twice and an interlaced one half the
// lines per field. 0 when the mode does not say (Xvfb's do not).
double mode_refresh_rate(const XRRModeInfo& mode);

// The value of `Xft.dpi` in a resource database text (as `xrdb` stores it);
// nothing when the text does not set it to a number.
std::optional<double> xft_dpi_from_resources(const std::string& resources);

}  // namespace kr::platform::x11
