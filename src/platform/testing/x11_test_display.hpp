#pragma once
// A live test's own connection to an X server of the test services, and the
// windows it makes there: titled, typed, owned by a chosen process, painted
// in solid colours. Everything made goes away with the connection.
//
//   kr::test::X11TestDisplay x(services.display);
//   ::Window w = x.create_window({.title = "Editor", .x = 100, .y = 50, .rgb = 0xff0000});
//   x.fill(w, 20, 20, 40, 30, 0x00ff00);
//
// Include it in test sources only: it brings in Xlib and its macros (None,
// Bool, Status), which break GoogleTest's headers when those come later, so
// it includes them first; include other X headers after it.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kr::test {

class X11TestDisplay {
 public:
  struct WindowOptions {
    // _NET_WM_NAME (UTF-8); empty leaves it unset.
    std::string title;
    // WM_NAME as raw bytes (Latin-1 by X's rules); empty leaves it unset.
    std::string latin1_name;
    int x = 100;
    int y = 100;
    unsigned width = 320;
    unsigned height = 240;
    unsigned border = 0;
    unsigned long rgb = 0x336699;  // the background, 0xRRGGBB
    // _NET_WM_PID; unset leaves it out.
    std::optional<std::uint32_t> pid;
    // The last part of a _NET_WM_WINDOW_TYPE atom ("DOCK", "DIALOG").
    std::string type;
    ::Window transient_for = 0;
    bool override_redirect = false;
    // Mapped and waited for (viewable, and managed when a window manager
    // runs) before create_window returns.
    bool map = true;
  };

  explicit X11TestDisplay(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    EXPECT_NE(display_, nullptr) << "cannot open X display " << name;
  }
  X11TestDisplay(const X11TestDisplay&) = delete;
  X11TestDisplay& operator=(const X11TestDisplay&) = delete;
  ~X11TestDisplay() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  bool ok() const { return display_ != nullptr; }
  ::Display* get() const { return display_; }
  ::Window root() const { return DefaultRootWindow(display_); }
  ::Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  ::Window create_window(const WindowOptions& options) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = options.rgb;
    attributes.border_pixel = 0xffffff;
    attributes.override_redirect = options.override_redirect ? True : False;
    const ::Window window = XCreateWindow(
        display_, root(), options.x, options.y, options.width, options.height, options.border, CopyFromParent,
        InputOutput, CopyFromParent, CWBackPixel | CWBorderPixel | CWOverrideRedirect, &attributes);
    // Ask a window manager to keep the chosen position and size.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = options.x;
    hints.y = options.y;
    hints.width = static_cast<int>(options.width);
    hints.height = static_cast<int>(options.height);
    XSetWMNormalHints(display_, window, &hints);
    if (!options.title.empty()) set_utf8(window, "_NET_WM_NAME", options.title);
    if (!options.latin1_name.empty()) XStoreName(display_, window, options.latin1_name.c_str());
    if (options.pid) {
      const unsigned long pid = *options.pid;
      XChangeProperty(display_, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    if (!options.type.empty()) {
      const ::Atom type = atom(("_NET_WM_WINDOW_TYPE_" + options.type).c_str());
      XChangeProperty(display_, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&type), 1);
    }
    if (options.transient_for != 0) XSetTransientForHint(display_, window, options.transient_for);
    if (options.map) {
      XMapRaised(display_, window);
      EXPECT_TRUE(wait_until([&] { return is_viewable(window) && (!managed() || in_client_list(window)); }))
          << "window \"" << options.title << "\" did not show";
    }
    XSync(display_, False);
    return window;
  }

  // Paints a rectangle of `window` (window coordinates) and waits until the
  // server has drawn it.
  void fill(::Window window, int x, int y, unsigned width, unsigned height, unsigned long rgb) {
    GC gc = XCreateGC(display_, window, 0, nullptr);
    XSetForeground(display_, gc, rgb);
    XFillRectangle(display_, window, gc, x, y, width, height);
    XFreeGC(display_, gc);
    XSync(display_, False);
  }

  // True when a window manager runs on this display.
  bool managed() const {
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, root(), atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW, &type, &format,
                       &count, &after, &data);
    const bool found = data != nullptr && count == 1;
    if (data != nullptr) XFree(data);
    return found;
  }

  bool is_viewable(::Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  bool in_client_list(::Window window) const {
    for (unsigned long client : longs(root(), "_NET_CLIENT_LIST", XA_WINDOW))
      if (client == window) return true;
    return false;
  }

  // The 32-bit elements of a property (empty when missing).
  std::vector<unsigned long> longs(::Window window, const char* property, ::Atom type) const {
    ::Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display_, window, atom(property), 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      out.assign(values, values + count);
    }
    if (data != nullptr) XFree(data);
    return out;
  }

  // The client window's position on the root and its size.
  struct Geometry {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
  };
  Geometry geometry(::Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    Geometry g;
    ::Window child = 0;
    XTranslateCoordinates(display_, window, root(), 0, 0, &g.x, &g.y, &child);
    g.width = static_cast<unsigned>(attributes.width);
    g.height = static_cast<unsigned>(attributes.height);
    return g;
  }

  // Checks `condition` every 20 ms (handling this connection's events) until
  // it holds or `limit` passes.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      XSync(display_, False);
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
      }
      if (condition()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  void set_utf8(::Window window, const char* property, const std::string& text) {
    XChangeProperty(display_, window, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  }

  ::Display* display_;
};

}  // namespace kr::test
