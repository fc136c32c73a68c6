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
//
// Waits are for events: the connection listens to the root window (its
// properties, and its children's maps, moves and size changes) and to every
// window it makes (their own such changes and properties), and `wait_until`
// looks at its condition again whenever one of those events arrives.

#include <gtest/gtest.h>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/testing/watched.hpp"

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
    // runs and the window does not bypass it) before create_window returns.
    bool map = true;
  };

  // What the connection listens to on every window it makes, besides what a
  // test adds with `listen`.
  static constexpr long kWindowEvents = StructureNotifyMask | PropertyChangeMask;

  explicit X11TestDisplay(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    EXPECT_NE(display_, nullptr) << "cannot open X display " << name;
    if (display_ != nullptr) XSelectInput(display_, root(), PropertyChangeMask | SubstructureNotifyMask);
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
    attributes.event_mask = kWindowEvents;
    const ::Window window = XCreateWindow(
        display_, root(), options.x, options.y, options.width, options.height, options.border, CopyFromParent,
        InputOutput, CopyFromParent, CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask, &attributes);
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
      // A window that bypasses the window manager is never one of its clients.
      const bool managed_here = managed() && !options.override_redirect;
      EXPECT_TRUE(wait_until([&] { return is_viewable(window) && (!managed_here || in_client_list(window)); }))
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

  // A rectangle of a window's picture in one colour.
  struct Patch {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
    unsigned long rgb = 0;
  };
  // Makes `patches` (window coordinates, in order over the window's own
  // colour) the window's background picture, which the server itself draws
  // whenever a part of the window is exposed (a window redirected by a
  // compositor or a screen grabber is), and waits until it has drawn it.
  void paint_background(::Window window, const std::vector<Patch>& patches) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    const Pixmap picture = XCreatePixmap(display_, window, unsigned(attributes.width), unsigned(attributes.height),
                                         unsigned(attributes.depth));
    GC gc = XCreateGC(display_, picture, 0, nullptr);
    for (const Patch& patch : patches) {
      XSetForeground(display_, gc, patch.rgb);
      XFillRectangle(display_, picture, gc, patch.x, patch.y, patch.width, patch.height);
    }
    XFreeGC(display_, gc);
    XSetWindowBackgroundPixmap(display_, window, picture);
    XFreePixmap(display_, picture);
    XClearWindow(display_, window);
    XSync(display_, False);
  }

  // Listens to `events` on `window` (one of this connection's windows)
  // besides `kWindowEvents`: a test that reads ButtonPress events adds
  // ButtonPressMask.
  void listen(::Window window, long events) { XSelectInput(display_, window, kWindowEvents | events); }

  // Moves the pointer to (x, y) of this connection's screen and waits until
  // the server has it there (false when it does not). Never XTest's "screen
  // -1", the screen the pointer is on: an earlier test may have left the
  // pointer on the server's other screen, and a click faked there reaches no
  // window of this test.
  bool move_pointer(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
    ::Window root_window = 0, child = 0;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned mask = 0;
    const bool here = XQueryPointer(display_, root(), &root_window, &child, &root_x, &root_y, &window_x, &window_y,
                                    &mask) != 0;
    EXPECT_TRUE(here && root_x == x && root_y == y) << "the pointer is not at " << x << "," << y;
    return here && root_x == x && root_y == y;
  }

  // True when `window` (or a window inside it) is the one the pointer is
  // over: the server sends the pointer's events there. A window that is
  // mapped but not yet shown (a window manager still placing it) is not.
  bool under_pointer(::Window window) {
    ::Window at = root();
    for (int depth = 0; at != 0 && depth < 16; ++depth) {
      if (at == window) return true;
      ::Window root_window = 0, child = 0;
      int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
      unsigned mask = 0;
      if (XQueryPointer(display_, at, &root_window, &child, &root_x, &root_y, &window_x, &window_y, &mask) == 0)
        return false;
      at = child;
    }
    return false;
  }

  // True when no client holds the pointer grabbed: a grab (a button held on
  // a window, or a toolkit that captures the mouse while its button is down)
  // takes every press, wherever the pointer is.
  bool pointer_free() {
    const int grabbed = XGrabPointer(display_, root(), False, 0, GrabModeAsync, GrabModeAsync, 0L, 0L, CurrentTime);
    if (grabbed == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return grabbed == GrabSuccess;
  }

  // A left click at (x, y) of this connection's screen, pressed once the
  // pointer is there and free (false, and nothing pressed, otherwise).
  bool click(int x, int y) {
    if (!move_pointer(x, y)) return false;
    const bool free = pointer_free();
    EXPECT_TRUE(free) << "another client holds the pointer grabbed";
    if (!free) return false;
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    return true;
  }

  // Presses (`down`) or releases the first button where the pointer is.
  void button(bool down) {
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
  }

  // The next ButtonPress this connection listens to (see `listen`), or none
  // within `limit` (a test that expects none gives a short one).
  std::optional<XButtonEvent> next_button_press(std::chrono::milliseconds limit = kEventWaitLimit) {
    std::optional<XButtonEvent> press;
    wait_for_events(
        [&](const XEvent& event) {
          if (event.type == ButtonPress) press = event.xbutton;
          return press.has_value();
        },
        [] { return false; }, limit);
    return press;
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

  // Returns once what this connection's requests so far sent to other
  // clients (events, selection answers, the notifications they caused) is
  // in those clients' sockets: the server writes out every client's output
  // of one pass before it reads the next request, so two round trips do it.
  void delivered() {
    XSync(display_, False);
    XSync(display_, False);
  }

  // Waits until `condition` holds, looking at it again whenever an event
  // arrives on this connection (read and dropped); false when it still does
  // not hold after `limit`. The condition must follow from what the
  // connection listens to (see above), since nothing else wakes the wait.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = kEventWaitLimit) {
    return wait_for_events(
        [&](const XEvent&) { return false; }, condition, limit);
  }

  // Reads this connection's events until `wanted(event)` holds for one
  // (true), or `condition()` holds after an event (true), or `limit` passes
  // (false). For waiting on events the test itself listens to, such as the
  // ButtonPress of a faked click.
  bool wait_for_events(const std::function<bool(const XEvent&)>& wanted, const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = kEventWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    XSync(display_, False);
    while (true) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (wanted(event)) return true;
      }
      if (condition()) return true;
      // The condition's own requests may have queued events: look at those
      // before waiting for more.
      if (XEventsQueued(display_, QueuedAlready) > 0) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&connection, 1, static_cast<int>(left.count()) + 1);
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
