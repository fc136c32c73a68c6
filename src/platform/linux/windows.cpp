#include "platform/windows.hpp"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>

#include "core/utf8.hpp"
#include "platform/linux/x11.hpp"

namespace kr::platform {
namespace {

constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;
// The source indication of EWMH requests: a pager or taskbar acting for the
// user, which window managers obey without focus-stealing checks.
constexpr long kSourcePager = 2;

// The window types a user picks for a recording; the first type of a
// window's list that EWMH defines decides.
bool is_pickable_type(x11::Connection& connection, ::Window window) {
  static constexpr const char* kKnown[] = {
      "_NET_WM_WINDOW_TYPE_NORMAL",        "_NET_WM_WINDOW_TYPE_DIALOG",       "_NET_WM_WINDOW_TYPE_DESKTOP",
      "_NET_WM_WINDOW_TYPE_DOCK",          "_NET_WM_WINDOW_TYPE_TOOLBAR",      "_NET_WM_WINDOW_TYPE_MENU",
      "_NET_WM_WINDOW_TYPE_UTILITY",       "_NET_WM_WINDOW_TYPE_SPLASH",       "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
      "_NET_WM_WINDOW_TYPE_POPUP_MENU",    "_NET_WM_WINDOW_TYPE_TOOLTIP",      "_NET_WM_WINDOW_TYPE_NOTIFICATION",
      "_NET_WM_WINDOW_TYPE_COMBO",         "_NET_WM_WINDOW_TYPE_DND"};
  const auto types = x11::read_longs(connection, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  for (unsigned long type : types) {
    for (std::size_t k = 0; k < std::size(kKnown); ++k) {
      if (type == connection.atom(kKnown[k])) return k < 2;  // normal or dialog
    }
  }
  return true;  // no type, or none EWMH knows: a normal window
}

bool is_transient(x11::Connection& connection, ::Window window) {
  ::Window owner = 0;
  if (XGetTransientForHint(connection.display(), window, &owner) == 0) return false;
  return owner != 0 && owner != connection.root();
}

bool is_minimized(x11::Connection& connection, ::Window window) {
  const ::Atom hidden = connection.atom("_NET_WM_STATE_HIDDEN");
  for (unsigned long state : x11::read_longs(connection, window, "_NET_WM_STATE", XA_ATOM))
    if (state == hidden) return true;
  const ::Atom wm_state = connection.atom("WM_STATE");
  auto icccm = x11::read_property(connection, window, wm_state, wm_state);
  return icccm && icccm->format == 32 && !icccm->elements.empty() && icccm->elements[0] == IconicState;
}

// Left, right, top and bottom of the decorations around a client window.
struct Extents {
  double left = 0, right = 0, top = 0, bottom = 0;
};

Extents frame_extents(x11::Connection& connection, ::Window window, bool managed, int border_width) {
  if (!managed) {
    const double b = border_width;
    return {b, b, b, b};
  }
  const auto values = x11::read_longs(connection, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (values.size() < 4) return {};
  return {double(values[0]), double(values[1]), double(values[2]), double(values[3])};
}

std::optional<Rect> client_frame(x11::Connection& connection, ::Window window, const XWindowAttributes& attributes,
                                 bool managed) {
  int x = 0, y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(connection.display(), window, connection.root(), 0, 0, &x, &y, &child))
    return std::nullopt;
  const Extents e = frame_extents(connection, window, managed, attributes.border_width);
  return Rect{x - e.left, y - e.top, attributes.width + e.left + e.right, attributes.height + e.top + e.bottom};
}

std::optional<std::uint32_t> window_pid(x11::Connection& connection, ::Window window) {
  auto pid = x11::read_long(connection, window, "_NET_WM_PID", XA_CARDINAL);
  if (!pid) return std::nullopt;
  return static_cast<std::uint32_t>(*pid);
}

struct Listing {
  bool managed = false;  // a window manager runs
  std::optional<unsigned long> current_desktop;
  double scale = 1.0;
};

std::optional<TopLevelWindow> read_window(x11::Connection& connection, ::Window window, const Listing& listing) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(connection.display(), window, &attributes) == 0) return std::nullopt;
  if (attributes.override_redirect) return std::nullopt;
  if (!listing.managed && attributes.map_state != IsViewable) return std::nullopt;
  if (!is_pickable_type(connection, window) || is_transient(connection, window)) return std::nullopt;
  if (listing.managed && listing.current_desktop) {
    auto desktop = x11::read_long(connection, window, "_NET_WM_DESKTOP", XA_CARDINAL);
    if (desktop && *desktop != kAllDesktops && *desktop != *listing.current_desktop) return std::nullopt;
  }
  TopLevelWindow out;
  out.title = x11::window_title(connection, window);
  if (out.title.empty()) return std::nullopt;
  auto frame = client_frame(connection, window, attributes, listing.managed);
  if (!frame || frame->width < 2 || frame->height < 2) return std::nullopt;
  out.bounds = *frame;
  out.handle = window;
  out.scale = listing.scale;
  out.pid = window_pid(connection, window).value_or(0);
  out.minimized = listing.managed && is_minimized(connection, window);
  out.app_name = process_image_name(out.pid);
  return out;
}

// The root's children, bottom to top.
std::vector<::Window> root_children(x11::Connection& connection) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(connection.display(), connection.root(), &root, &parent, &children, &count) == 0) return {};
  std::vector<::Window> out(children, children + count);
  if (children != nullptr) XFree(children);
  return out;
}

std::vector<TopLevelWindow> read_windows(x11::Connection& connection) {
  Listing listing;
  listing.managed = x11::window_manager_check(connection).has_value();
  listing.scale = x11::screen_scale(connection);
  std::vector<::Window> bottom_to_top;
  if (listing.managed) {
    auto stacking = x11::read_longs(connection, connection.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (stacking.empty()) stacking = x11::read_longs(connection, connection.root(), "_NET_CLIENT_LIST", XA_WINDOW);
    bottom_to_top.assign(stacking.begin(), stacking.end());
    listing.current_desktop = x11::read_long(connection, connection.root(), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  } else {
    bottom_to_top = root_children(connection);
  }
  std::vector<TopLevelWindow> out;
  for (auto it = bottom_to_top.rbegin(); it != bottom_to_top.rend(); ++it)
    if (auto window = read_window(connection, *it, listing)) out.push_back(std::move(*window));
  return out;
}

int saturated_int(double value) {
  if (std::isnan(value)) return 0;
  value = std::round(value);
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, lo, hi));
}

void send_root_message(x11::Connection& connection, ::Window window, const char* type, std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = connection.atom(type);
  event.xclient.format = 32;
  int i = 0;
  for (long value : data) event.xclient.data.l[i++] = value;
  XSendEvent(connection.display(), connection.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool is_maximized(x11::Connection& connection, ::Window window) {
  const ::Atom vertical = connection.atom("_NET_WM_STATE_MAXIMIZED_VERT");
  const ::Atom horizontal = connection.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  for (unsigned long state : x11::read_longs(connection, window, "_NET_WM_STATE", XA_ATOM))
    if (state == vertical || state == horizontal) return true;
  return false;
}

// Asks the window manager to unmaximise `window` and waits a little for it:
// a maximised frame has other decorations (no borders), so its extents must
// be read afterwards.
void unmaximize(x11::Connection& connection, ::Window window) {
  if (!is_maximized(connection, window)) return;
  constexpr long kRemove = 0;
  send_root_message(connection, window, "_NET_WM_STATE",
                    {kRemove, static_cast<long>(connection.atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                     static_cast<long>(connection.atom("_NET_WM_STATE_MAXIMIZED_HORZ")), kSourcePager});
  XFlush(connection.display());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (is_maximized(connection, window) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class X11WindowService final : public WindowService {
 public:
  explicit X11WindowService(std::string display_name) : display_name_(std::move(display_name)) {}

  std::vector<TopLevelWindow> enumerate_windows() const override {
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return {};
    return read_windows(*connection);
  }

  std::vector<std::uint32_t> list_own_windows() const override {
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return {};
    // Managed windows sit inside their frames, in the client list; windows
    // never shown, or withdrawn, are the root's own children.
    std::vector<::Window> candidates = root_children(*connection);
    for (unsigned long client : x11::read_longs(*connection, connection->root(), "_NET_CLIENT_LIST", XA_WINDOW))
      candidates.push_back(client);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    const std::uint32_t self = own_process_id();
    std::vector<std::uint32_t> ids;
    for (::Window window : candidates)
      if (window_pid(*connection, window) == self) ids.push_back(static_cast<std::uint32_t>(window));
    return ids;
  }

  std::uint32_t own_process_id() const override { return static_cast<std::uint32_t>(::getpid()); }

  bool set_window_frame(WindowHandle handle, const Rect& frame) const override {
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return false;
    const auto window = static_cast<::Window>(handle);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection->display(), window, &attributes) == 0) return false;
    const bool managed = x11::window_manager_check(*connection).has_value();
    if (managed) unmaximize(*connection, window);
    const Extents e = frame_extents(*connection, window, managed, attributes.border_width);
    const int x = saturated_int(frame.x);
    const int y = saturated_int(frame.y);
    const int width = std::max(1, saturated_int(frame.width - e.left - e.right));
    const int height = std::max(1, saturated_int(frame.height - e.top - e.bottom));
    if (managed) {
      // North-west gravity: x and y place the frame's outer corner; the size
      // is the client's.
      constexpr long kNorthWest = NorthWestGravity;
      constexpr long kAllFields = (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11);
      send_root_message(*connection, window, "_NET_MOVERESIZE_WINDOW",
                        {kNorthWest | kAllFields | (kSourcePager << 12), x, y, width, height});
    } else {
      XMoveResizeWindow(connection->display(), window, x, y, static_cast<unsigned>(width),
                        static_cast<unsigned>(height));
    }
    return !connection->sync_failed();
  }

  bool activate_window(WindowHandle handle) const override {
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return false;
    const auto window = static_cast<::Window>(handle);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection->display(), window, &attributes) == 0) return false;
    if (x11::window_manager_check(*connection)) {
      send_root_message(*connection, window, "_NET_ACTIVE_WINDOW", {kSourcePager, CurrentTime, 0});
      return !connection->sync_failed();
    }
    XMapRaised(connection->display(), window);
    if (connection->sync_failed()) return false;
    XSetInputFocus(connection->display(), window, RevertToParent, CurrentTime);
    return !connection->sync_failed();
  }

  Result<std::optional<Point>, Unsupported> caret_position() const override {
    return fail(Unsupported{"finding the text caret"});
  }

  Result<void, Unsupported> set_excluded_from_capture(WindowHandle, bool excluded) const override {
    // Letting a window back in always works: nothing was changed for it.
    if (!excluded) return {};
    auto connection = x11::Connection::open(display_name_);
    if (connection && x11::composite_available(*connection)) return {};
    return fail(Unsupported{"keeping windows out of a screen capture without the X server's Composite extension"});
  }

 private:
  std::string display_name_;
};

std::string without_last_extension(std::string name) {
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name;
}

}  // namespace

std::string process_image_name(std::uint32_t pid) {
  if (pid == 0) return {};
  const std::filesystem::path proc = std::filesystem::path("/proc") / std::to_string(pid);
  std::error_code error;
  std::string name;
  const std::filesystem::path exe = std::filesystem::read_symlink(proc / "exe", error);
  if (!error) {
    name = exe.filename().string();
    // The link of a program whose file was replaced (an update) ends so.
    static constexpr std::string_view kDeleted = " (deleted)";
    if (name.ends_with(kDeleted)) name.erase(name.size() - kDeleted.size());
  } else {
    // Another user's process: its executable is hidden, its command name not.
    std::ifstream comm(proc / "comm");
    if (!std::getline(comm, name)) return {};
  }
  return core::utf8_lossy(without_last_extension(std::move(name)));
}

namespace {

// How long a move waits for the window manager to frame a window whose
// decorations changed, and how often it looks.
constexpr auto kFrameSettleLimit = std::chrono::milliseconds(500);
constexpr auto kFrameSettlePoll = std::chrono::milliseconds(5);

FrameExtents whole_pixels(const Extents& e) {
  return {saturated_int(e.left), saturated_int(e.right), saturated_int(e.top), saturated_int(e.bottom)};
}

std::string unreachable(const std::string& display_name) {
  return "The X server " + (display_name.empty() ? std::string("of $DISPLAY") : display_name) +
         " cannot be reached.";
}

}  // namespace

Result<FrameExtents> x11_frame_extents(const std::string& display_name, WindowHandle window) {
  auto connection = x11::Connection::open(display_name);
  if (!connection) return fail_with(unreachable(display_name));
  const bool managed = x11::window_manager_check(*connection).has_value();
  return managed ? whole_pixels(frame_extents(*connection, static_cast<::Window>(window), true, 0)) : FrameExtents{};
}

Result<void> x11_move_window_client(const std::string& display_name, WindowHandle handle, Point client,
                                    std::optional<bool> decorated) {
  auto connection = x11::Connection::open(display_name);
  if (!connection) return fail_with(unreachable(display_name));
  const auto window = static_cast<::Window>(handle);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(connection->display(), window, &attributes) == 0)
    return fail_with("The window to move is gone.");
  const bool managed = x11::window_manager_check(*connection).has_value();
  Extents e = frame_extents(*connection, window, managed, attributes.border_width);
  if (managed && decorated) {
    const auto fits = [&](const Extents& now) {
      const bool framed = now.left > 0 || now.right > 0 || now.top > 0 || now.bottom > 0;
      return framed == *decorated;
    };
    const auto deadline = std::chrono::steady_clock::now() + kFrameSettleLimit;
    while (!fits(e) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kFrameSettlePoll);
      e = frame_extents(*connection, window, managed, attributes.border_width);
    }
  }
  XMoveWindow(connection->display(), window, saturated_int(client.x - e.left), saturated_int(client.y - e.top));
  if (connection->sync_failed()) return fail_with("The X server refused to move the window.");
  return {};
}

const WindowService& system_windows() {
  static const X11WindowService service{std::string()};
  return service;
}

std::unique_ptr<WindowService> x11_window_service(std::string display_name) {
  return std::make_unique<X11WindowService>(std::move(display_name));
}

}  // namespace kr::platform
