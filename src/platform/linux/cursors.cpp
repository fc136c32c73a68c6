#include "platform/cursors.hpp"

#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/Xfixes.h>

#include "platform/linux/x11.hpp"

namespace kr::platform {
namespace {

constexpr std::uint32_t kMaxCursorSide = 512;

bool side_ok(unsigned side) { return side >= 1 && side <= kMaxCursorSide; }

class X11CursorWatcher final : public CursorWatcher {
 public:
  X11CursorWatcher(x11::Connection connection, int event_base)
      : connection_(std::move(connection)), event_base_(event_base) {}

  std::optional<std::uint64_t> shown_cursor() override {
    ::Display* display = connection_.display();
    if (!serial_) fetch_image();
    // Only what has already arrived is read: no request, no round trip.
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == event_base_ + XFixesCursorNotify) {
        const auto& notify = reinterpret_cast<const XFixesCursorNotifyEvent&>(event);
        if (!serial_ || notify.cursor_serial != *serial_) image_.reset();
        serial_ = notify.cursor_serial;
      }
    }
    return serial_;
  }

  std::optional<CursorImage> shown_cursor_image(std::uint64_t handle) override {
    if (!image_ || serial_ != handle) fetch_image();
    if (!image_ || serial_ != handle) return std::nullopt;
    return image_;
  }

 private:
  // Reads the shown cursor's picture and serial from the server.
  void fetch_image() {
    image_.reset();
    XFixesCursorImage* cursor = XFixesGetCursorImage(connection_.display());
    if (cursor == nullptr) return;
    serial_ = cursor->cursor_serial;
    if (side_ok(cursor->width) && side_ok(cursor->height)) {
      const std::size_t count = std::size_t{cursor->width} * cursor->height;
      // Xlib hands the 32-bit pixels over as unsigned long.
      std::vector<std::uint32_t> argb(count);
      for (std::size_t i = 0; i < count; ++i) argb[i] = static_cast<std::uint32_t>(cursor->pixels[i]);
      CursorImage image;
      image.rgba = rgba_from_premultiplied_argb(argb.data(), count);
      image.width = cursor->width;
      image.height = cursor->height;
      image.hotspot_x = cursor->xhot;
      image.hotspot_y = cursor->yhot;
      image_ = std::move(image);
    }
    XFree(cursor);
  }

  x11::Connection connection_;
  int event_base_ = 0;
  std::optional<std::uint64_t> serial_;
  std::optional<CursorImage> image_;  // the picture of `serial_`, when read
};

class X11CursorService final : public CursorService {
 public:
  explicit X11CursorService(std::string display_name) : display_name_(std::move(display_name)) {}

  Result<std::unique_ptr<CursorWatcher>, std::string> watch_cursor() const override {
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return fail(std::string("The X server cannot be reached."));
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XFixesQueryExtension(connection->display(), &event_base, &error_base) ||
        !XFixesQueryVersion(connection->display(), &major, &minor) || major < 2)
      return fail(std::string("The X server cannot report cursor images (no XFixes 2)."));
    XFixesSelectCursorInput(connection->display(), connection->root(), XFixesDisplayCursorNotifyMask);
    if (connection->sync_failed()) return fail(std::string("The X server refused cursor-change notifications."));
    return std::unique_ptr<CursorWatcher>(std::make_unique<X11CursorWatcher>(std::move(*connection), event_base));
  }

  std::optional<CursorImage> theme_cursor(std::string_view name) const override {
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return std::nullopt;
    const std::string cursor_name(name);
    XcursorImage* loaded = XcursorLibraryLoadImage(cursor_name.c_str(), XcursorGetTheme(connection->display()),
                                                   XcursorGetDefaultSize(connection->display()));
    if (loaded == nullptr) return std::nullopt;
    std::optional<CursorImage> out;
    if (side_ok(loaded->width) && side_ok(loaded->height)) {
      CursorImage image;
      image.rgba = rgba_from_premultiplied_argb(loaded->pixels, std::size_t{loaded->width} * loaded->height);
      image.width = loaded->width;
      image.height = loaded->height;
      image.hotspot_x = loaded->xhot;
      image.hotspot_y = loaded->yhot;
      out = std::move(image);
    }
    XcursorImageDestroy(loaded);
    return out;
  }

  std::optional<Point> pointer_position() const override {
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return std::nullopt;
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(connection->display(), connection->root(), &root, &child, &root_x, &root_y, &win_x, &win_y,
                       &mask))
      return std::nullopt;
    return Point{double(root_x), double(root_y)};
  }

 private:
  std::string display_name_;
};

}  // namespace

const CursorService& system_cursors() {
  static const X11CursorService service{std::string()};
  return service;
}

std::unique_ptr<CursorService> x11_cursor_service(std::string display_name) {
  return std::make_unique<X11CursorService>(std::move(display_name));
}

}  // namespace kr::platform
