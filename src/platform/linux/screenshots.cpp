#include "platform/screenshots.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/linux/x11.hpp"

namespace kr::platform {
namespace {

constexpr std::uint64_t kMaxPixels = std::uint64_t(16384) * 16384;

// Reads one colour channel out of a pixel by its mask, scaled to 8 bits.
struct Channel {
  int shift = 0;
  int bits = 0;

  explicit Channel(unsigned long mask) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    bits = std::popcount(mask);
  }
  std::uint8_t operator()(unsigned long pixel) const {
    if (bits == 0) return 0;
    const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    return static_cast<std::uint8_t>((value * 255) / ((1ul << bits) - 1));
  }
};

// Copies `image` into `out` (an RGBA image `out_width` pixels wide) at
// `left`, `top`.
void copy_pixels(XImage* image, std::vector<std::uint8_t>& out, std::uint32_t out_width, int left, int top) {
  const bool common = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                      image->blue_mask == 0xff && image->byte_order == LSBFirst;
  for (int row = 0; row < image->height; ++row) {
    std::uint8_t* dst = out.data() + (static_cast<std::size_t>(top + row) * out_width + left) * 4;
    if (common) {
      // Blue, green, red, padding in memory: swap into red, green, blue and
      // an opaque alpha.
      const auto* src = reinterpret_cast<const std::uint8_t*>(image->data) +
                        static_cast<std::size_t>(row) * static_cast<std::size_t>(image->bytes_per_line);
      for (int col = 0; col < image->width; ++col, src += 4, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 255;
      }
      continue;
    }
    const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    for (int col = 0; col < image->width; ++col, dst += 4) {
      const unsigned long pixel = XGetPixel(image, col, row);
      dst[0] = red(pixel);
      dst[1] = green(pixel);
      dst[2] = blue(pixel);
      dst[3] = 255;
    }
  }
}

class X11ScreenshotService final : public ScreenshotService {
 public:
  explicit X11ScreenshotService(std::string display_name) : display_name_(std::move(display_name)) {}

  std::optional<Screenshot> capture_display_screenshot(std::int32_t x, std::int32_t y, std::int32_t width,
                                                       std::int32_t height) const override {
    if (width <= 0 || height <= 0) return std::nullopt;
    // Far more than any desktop has (a 16384 by 16384 image is 1 GiB).
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxPixels) return std::nullopt;
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return std::nullopt;
    ::Display* display = connection->display();
    const int screen = DefaultScreen(display);
    // The part of the rectangle that lies on the screen, in 64 bits so that
    // no sum overflows.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + width, DisplayWidth(display, screen));
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + height, DisplayHeight(display, screen));

    Screenshot shot;
    shot.width = static_cast<std::uint32_t>(width);
    shot.height = static_cast<std::uint32_t>(height);
    shot.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (std::size_t i = 3; i < shot.rgba.size(); i += 4) shot.rgba[i] = 255;
    if (right <= left || bottom <= top) return shot;

    XImage* image = XGetImage(display, connection->root(), static_cast<int>(left), static_cast<int>(top),
                              static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top), AllPlanes,
                              ZPixmap);
    if (image == nullptr) return std::nullopt;
    copy_pixels(image, shot.rgba, shot.width, static_cast<int>(left - x), static_cast<int>(top - y));
    XDestroyImage(image);
    return shot;
  }

 private:
  std::string display_name_;
};

}  // namespace

const ScreenshotService& system_screenshots() {
  static const X11ScreenshotService service{std::string()};
  return service;
}

std::unique_ptr<ScreenshotService> x11_screenshot_service(std::string display_name) {
  return std::make_unique<X11ScreenshotService>(std::move(display_name));
}

}  // namespace kr::platform
