#include "platform/linux/x11.hpp"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xcomposite.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "core/utf8.hpp"
#include "platform/displays.hpp"

namespace kr::platform::x11 {
namespace {

// Xlib has one process-wide error handler. Ours records errors of our own
// connections and passes every other connection's errors on to the handler
// that was installed before it (a toolkit's, or Xlib's default).
struct ErrorRouting {
  std::recursive_mutex mutex;
  std::unordered_map<::Display*, bool> failed;  // our open connections
  XErrorHandler previous = nullptr;
};

ErrorRouting& routing() {
  static ErrorRouting instance;
  return instance;
}

int route_error(::Display* display, XErrorEvent* event) {
  ErrorRouting& r = routing();
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.failed.find(display);
    if (it != r.failed.end()) {
      it->second = true;
      return 0;
    }
    previous = r.previous;
  }
  return previous != nullptr ? previous(display, event) : 0;
}

// (Re)installs the router; another library may have replaced it since, and
// then its handler becomes the one foreign errors go to.
void install_error_router() {
  ErrorRouting& r = routing();
  std::lock_guard lock(r.mutex);
  XErrorHandler old = XSetErrorHandler(route_error);
  if (old != route_error) r.previous = old;
}

std::string latin1_to_utf8(const unsigned char* text, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) core::append_utf8(out, static_cast<char32_t>(text[i]));
  return out;
}

}  // namespace

std::optional<Connection> Connection::open(const std::string& display_name) {
  install_error_router();
  ::Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (display == nullptr) return std::nullopt;
  {
    std::lock_guard lock(routing().mutex);
    routing().failed[display] = false;
  }
  return Connection(display);
}

Connection::Connection(::Display* display) : display_(display) {}

Connection::Connection(Connection&& other) noexcept : display_(other.display_) { other.display_ = nullptr; }

Connection::~Connection() {
  if (display_ == nullptr) return;
  XSync(display_, False);
  ErrorRouting& r = routing();
  // Closed and forgotten under the lock, so a connection opened meanwhile at
  // the same address is never mistaken for this one.
  std::lock_guard lock(r.mutex);
  XCloseDisplay(display_);
  r.failed.erase(display_);
}

::Atom Connection::atom(const char* name) const { return XInternAtom(display_, name, False); }

bool Connection::sync_failed() {
  XSync(display_, False);
  ErrorRouting& r = routing();
  std::lock_guard lock(r.mutex);
  bool& failed = r.failed[display_];
  const bool was = failed;
  failed = false;
  return was;
}

std::optional<Property> read_property(Connection& connection, ::Window window, ::Atom property, ::Atom type) {
  ::Atom actual_type = 0;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  // Up to 4 MiB of elements: more than any property read here holds.
  const int status = XGetWindowProperty(connection.display(), window, property, 0, 1L << 20, False, type,
                                        &actual_type, &actual_format, &count, &bytes_after, &data);
  if (status != Success || actual_type == None || (type != AnyPropertyType && actual_type != type)) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  Property out;
  out.type = actual_type;
  out.format = actual_format;
  if (data != nullptr) {
    if (actual_format == 8) {
      out.bytes.assign(data, data + count);
    } else if (actual_format == 16) {
      const auto* shorts = reinterpret_cast<const unsigned short*>(data);
      out.elements.assign(shorts, shorts + count);
    } else if (actual_format == 32) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);
      out.elements.assign(longs, longs + count);
    }
    XFree(data);
  }
  return out;
}

std::vector<unsigned long> read_longs(Connection& connection, ::Window window, const char* property, ::Atom type) {
  auto value = read_property(connection, window, connection.atom(property), type);
  if (!value || value->format != 32) return {};
  return std::move(value->elements);
}

std::optional<unsigned long> read_long(Connection& connection, ::Window window, const char* property, ::Atom type) {
  auto values = read_longs(connection, window, property, type);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::string window_title(Connection& connection, ::Window window) {
  const ::Atom utf8 = connection.atom("UTF8_STRING");
  if (auto net_name = read_property(connection, window, connection.atom("_NET_WM_NAME"), utf8);
      net_name && net_name->format == 8 && !net_name->bytes.empty()) {
    return core::utf8_lossy(std::string_view(reinterpret_cast<const char*>(net_name->bytes.data()), net_name->bytes.size()));
  }
  XTextProperty text{};
  if (XGetWMName(connection.display(), window, &text) == 0 || text.value == nullptr) return {};
  std::string title;
  if (text.encoding == XA_STRING && text.format == 8) {
    title = latin1_to_utf8(text.value, text.nitems);
  } else if (text.encoding == utf8 && text.format == 8) {
    title = core::utf8_lossy(std::string_view(reinterpret_cast<const char*>(text.value), text.nitems));
  } else {
    // Compound text (or another encoding Xlib knows): let Xlib convert it.
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(connection.display(), &text, &list, &count) >= Success && list != nullptr) {
      for (int i = 0; i < count; ++i) title += list[i];
      XFreeStringList(list);
    }
    title = core::utf8_lossy(title);
  }
  XFree(text.value);
  return title;
}

std::optional<::Window> window_manager_check(Connection& connection) {
  auto check = read_long(connection, connection.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (!check || *check == 0) return std::nullopt;
  // A window manager that ended leaves the root's property behind: the
  // window it names is gone then (or no longer names itself).
  auto self = read_long(connection, *check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (!self || *self != *check) return std::nullopt;
  return static_cast<::Window>(*check);
}

bool composite_available(Connection& connection) {
  int event_base = 0, error_base = 0;
  if (!XCompositeQueryExtension(connection.display(), &event_base, &error_base)) return false;
  int major = 0, minor = 2;
  if (!XCompositeQueryVersion(connection.display(), &major, &minor)) return false;
  return major > 0 || minor >= 2;
}

std::optional<::Window> top_level_of(Connection& connection, ::Window window) {
  // Window managers nest a client a level or two deep; a loop this long
  // means a tree that changes while it is walked.
  for (int depth = 0; depth < 64 && window != 0; ++depth) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(connection.display(), window, &root, &parent, &children, &count) == 0) return std::nullopt;
    if (children != nullptr) XFree(children);
    if (window == root) return std::nullopt;
    if (parent == root) return window;
    window = parent;
  }
  return std::nullopt;
}

double mode_refresh_rate(const XRRModeInfo& mode) {
  double lines = mode.vTotal;
  if ((mode.modeFlags & RR_DoubleScan) != 0) lines *= 2;
  if ((mode.modeFlags & RR_Interlace) != 0) lines /= 2;
  if (mode.hTotal == 0 || lines <= 0) return 0;
  return static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * lines);
}

std::optional<double> xft_dpi_from_resources(const std::string& resources) {
  static std::once_flag initialized;
  std::call_once(initialized, [] { XrmInitialize(); });
  XrmDatabase database = XrmGetStringDatabase(resources.c_str());
  if (database == nullptr) return std::nullopt;
  char* type = nullptr;
  XrmValue value{};
  std::optional<double> dpi;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 && value.addr != nullptr) {
    const std::string text(value.addr, value.size > 0 ? value.size - 1 : 0);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end != text.c_str() && std::isfinite(number)) dpi = number;
  }
  XrmDestroyDatabase(database);
  return dpi;
}

double screen_scale(Connection& connection) {
  ::Display* display = connection.display();
  const ::Atom resource_manager = connection.atom("RESOURCE_MANAGER");
  auto resources = read_property(connection, DefaultRootWindow(display), resource_manager, XA_STRING);
  if (!resources && DefaultScreen(display) != 0)
    resources = read_property(connection, RootWindow(display, 0), resource_manager, XA_STRING);
  if (!resources || resources->format != 8) return 1.0;
  const std::string text(resources->bytes.begin(), resources->bytes.end());
  const auto dpi = xft_dpi_from_resources(text);
  return dpi ? scale_from_dpi(*dpi) : 1.0;
}

}  // namespace kr::platform::x11
