// Window shapes on X11: the SHAPE extension's bounding region (what is drawn)
// and input region (what takes pointer input), set to the same rectangles.

#include "platform/window_shape.hpp"

#include <vector>

#include "platform/linux/x11.hpp"

#include <X11/extensions/shape.h>

namespace kr::platform {
namespace {

class X11WindowShape final : public WindowShape {
 public:
  X11WindowShape(x11::Connection connection, ::Window window)
      : connection_(std::move(connection)), window_(window) {}

  Result<void> set_rectangles(std::span<const ShapeRect> rects) override {
    std::vector<XRectangle> shape;
    shape.reserve(rects.size());
    for (const auto& r : rects) {
      if (r.width <= 0 || r.height <= 0) continue;
      shape.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                       static_cast<unsigned short>(r.height)});
    }
    ::Display* display = connection_.display();
    for (int kind : {ShapeBounding, ShapeInput})
      XShapeCombineRectangles(display, window_, kind, 0, 0, shape.data(), static_cast<int>(shape.size()), ShapeSet,
                              Unsorted);
    if (connection_.sync_failed()) return fail_with("The X server refused the window's shape.");
    return {};
  }

  Result<void> clear() override {
    ::Display* display = connection_.display();
    for (int kind : {ShapeBounding, ShapeInput}) XShapeCombineMask(display, window_, kind, 0, 0, None, ShapeSet);
    if (connection_.sync_failed()) return fail_with("The X server refused to remove the window's shape.");
    return {};
  }

 private:
  x11::Connection connection_;
  ::Window window_;
};

}  // namespace

Result<std::unique_ptr<WindowShape>> open_x11_window_shape(std::uint64_t window, const std::string& display_name) {
  auto connection = x11::Connection::open(display_name);
  if (!connection) return fail_with("There is no X server to shape the window on.");
  int event_base = 0;
  int error_base = 0;
  if (!XShapeQueryExtension(connection->display(), &event_base, &error_base))
    return fail_with("The X server cannot shape windows (it lacks the SHAPE extension).");
  return std::unique_ptr<WindowShape>(new X11WindowShape(std::move(*connection), static_cast<::Window>(window)));
}

}  // namespace kr::platform
