#pragma once
// The top-level windows of the desktop: the ones a user could pick for a
// recording, the program's own, and moving, raising and measuring them.
//
// On Linux (X11):
// - With a window manager (an EWMH `_NET_SUPPORTING_WM_CHECK`), the windows
//   are its clients in `_NET_CLIENT_LIST_STACKING`, front to back, minimised
//   ones included; a window on another virtual desktop is left out (it is not
//   on screen at all, like a cloaked window elsewhere). Without one, they are
//   the root window's mapped children that do not bypass the window manager
//   (override-redirect), front to back.
// - Left out as well: windows whose `_NET_WM_WINDOW_TYPE` is anything but
//   normal or dialog (docks, desktops, toolbars, utilities, menus, splash
//   screens, pop-ups, tooltips, notifications), transient windows (dialogs
//   that belong to another window: WM_TRANSIENT_FOR), windows without a title
//   (`_NET_WM_NAME`, else WM_NAME), and windows less than 2 pixels wide or
//   high.
// - A window's frame is what the user sees: the client window plus the
//   decorations the window manager reports in `_NET_FRAME_EXTENTS` (plus its
//   border without a window manager).
// - The process is `_NET_WM_PID` (0 when the window does not say), its name
//   the executable's from /proc.
//
// Every call asks the X server afresh over a connection of its own and keeps
// nothing, so a service may be used from any thread. A window that goes away
// while it is being read is left out; an unreachable X server gives no
// windows and false.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/geometry.hpp"
#include "platform/unsupported.hpp"

namespace kr::platform {

// The system's handle of a top-level window (the X window id). Window ids,
// which the recording library stores, are its low 32 bits; X window ids fit
// in 29 bits, so an id turns back into the same handle.
using WindowHandle = std::uint64_t;

struct TopLevelWindow {
  std::string title;     // valid UTF-8
  std::string app_name;  // the owning process's executable name (`process_image_name`)
  WindowHandle handle = 0;
  // The visible frame, decorations included, in pixels.
  Rect bounds;
  // The scale of the monitor that holds the window (the primary one when
  // none does); see displays.hpp.
  double scale = 1.0;
  std::uint32_t pid = 0;  // 0 when unknown
  bool minimized = false;

  friend bool operator==(const TopLevelWindow&, const TopLevelWindow&) = default;
};

class WindowService {
 public:
  virtual ~WindowService() = default;

  // The windows a user could pick, front to back (see above).
  virtual std::vector<TopLevelWindow> enumerate_windows() const = 0;

  // The ids of every top-level window of this process, whether shown or not.
  virtual std::vector<std::uint32_t> list_own_windows() const = 0;

  // This process's identifier, as `TopLevelWindow::pid` gives it.
  virtual std::uint32_t own_process_id() const = 0;

  // Asks for `window`'s visible frame to become `frame` (pixels, decorations
  // included). A maximised window is unmaximised first. With a window manager
  // the request goes through it (`_NET_MOVERESIZE_WINDOW`), which may adjust
  // it (size hints, screen edges) and applies it shortly after this returns.
  // False when the window is gone or the X server cannot be reached.
  virtual bool set_window_frame(WindowHandle window, const Rect& frame) const = 0;

  // Restores `window` when it is minimised and brings it to the front with
  // the input focus (`_NET_ACTIVE_WINDOW`). False as for `set_window_frame`.
  virtual bool activate_window(WindowHandle window) const = 0;

  // The centre of the text caret of the focused window, in points, when the
  // system can tell. X11 has no such query: Unsupported.
  virtual Result<std::optional<Point>, Unsupported> caret_position() const = 0;

  // Keeps `window` out of (`excluded` true) or back in every screen capture.
  // X11 has no such switch for other programs' captures; the program's own
  // screen grabber leaves windows out itself (`GrabScene::hidden_windows`,
  // platform/screen_grabber.hpp), which needs the Composite extension. With
  // it this succeeds and changes nothing (the grabber passes over windows
  // that are not shown, or gone); without it Unsupported, and the window is
  // captured like any other.
  virtual Result<void, Unsupported> set_excluded_from_capture(WindowHandle window, bool excluded) const = 0;
};

// The file name of process `pid`'s executable without its last extension
// ("app.tar" for app.tar.exe; a name whose only dot leads stays whole).
// Empty when the process cannot be looked at (gone, or 0). On Linux it reads
// /proc/<pid>/exe, falling back to /proc/<pid>/comm for a process whose
// executable may not be looked at.
std::string process_image_name(std::uint32_t pid);

// The decorations a window manager draws around a window's client area, in
// pixels.
struct FrameExtents {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// `window`'s frame extents on the X server `display_name` ("" for $DISPLAY)
// as its window manager reports them now (`_NET_FRAME_EXTENTS`); all zero
// without a window manager, or before it has framed the window. Fails with a
// sentence when the server cannot be reached.
Result<FrameExtents> x11_frame_extents(const std::string& display_name, WindowHandle window);

// Moves `window` so that its client area's top-left corner lands at `client`
// (pixels of the X screen). A window manager places a window by its frame,
// so the frame's extents are taken off first. Right after the window's
// decorations were switched on or off the window manager frames it anew
// before it handles the move, and the extents it still reports are the old
// frame's: `decorated` then says which the window now has, and the extents
// are read once they fit (some when decorated, none when not), after at
// most 500 ms. Without a window manager the window itself moves there.
// Fails with a sentence when the server cannot be reached or the window is
// gone.
Result<void> x11_move_window_client(const std::string& display_name, WindowHandle window, Point client,
                                    std::optional<bool> decorated = std::nullopt);

// The desktop this program runs on ($DISPLAY, read at each call).
const WindowService& system_windows();

// The X server `display_name` (":1"); an empty name means $DISPLAY.
std::unique_ptr<WindowService> x11_window_service(std::string display_name);

}  // namespace kr::platform
