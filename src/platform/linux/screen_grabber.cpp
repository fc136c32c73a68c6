#include "platform/screen_grabber.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/linux/x11.hpp"

#include <X11/extensions/XShm.h>

namespace kr::platform {
namespace {

// The part of a region that lies on the screen, and where it sits in the
// region.
struct Visible {
  int screen_x = 0, screen_y = 0;  // its top-left corner on the screen
  std::uint32_t left = 0, top = 0;  // the same corner in the region
  std::uint32_t width = 0, height = 0;
};

Visible visible_part(const GrabRegion& region, std::int64_t screen_width, std::int64_t screen_height) {
  const std::int64_t left = std::clamp<std::int64_t>(region.x, 0, screen_width);
  const std::int64_t top = std::clamp<std::int64_t>(region.y, 0, screen_height);
  const std::int64_t right = std::clamp<std::int64_t>(region.x + region.width, 0, screen_width);
  const std::int64_t bottom = std::clamp<std::int64_t>(region.y + region.height, 0, screen_height);
  Visible v;
  if (right <= left || bottom <= top) return v;
  v.screen_x = static_cast<int>(left);
  v.screen_y = static_cast<int>(top);
  v.left = static_cast<std::uint32_t>(left - region.x);
  v.top = static_cast<std::uint32_t>(top - region.y);
  v.width = static_cast<std::uint32_t>(right - left);
  v.height = static_cast<std::uint32_t>(bottom - top);
  return v;
}

class X11ScreenGrabber final : public ScreenGrabber {
 public:
  X11ScreenGrabber(x11::Connection connection, GrabRegion region, Visible visible)
      : connection_(std::move(connection)), region_(region), visible_(visible) {}

  X11ScreenGrabber(const X11ScreenGrabber&) = delete;
  X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

  ~X11ScreenGrabber() override {
    if (image_ != nullptr) {
      XShmDetach(connection_.display(), &shm_);
      XSync(connection_.display(), False);
      XDestroyImage(image_);
      shmdt(shm_.shmaddr);
    }
  }

  // Sets up the shared image when the server offers MIT-SHM; without it
  // every grab asks for a fresh image.
  void attach_shared_memory() {
    ::Display* display = connection_.display();
    if (visible_.width == 0 || !XShmQueryExtension(display)) return;
    const int screen = DefaultScreen(display);
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                    nullptr, &shm_, visible_.width, visible_.height);
    if (image == nullptr) return;
    const int id = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                          IPC_CREAT | 0600);
    if (id < 0) {
      XDestroyImage(image);
      return;
    }
    shm_.shmid = id;
    shm_.shmaddr = image->data = static_cast<char*>(shmat(id, nullptr, 0));
    shm_.readOnly = False;
    // Marked for removal at once: the segment goes when both sides detach,
    // however this process ends.
    shmctl(id, IPC_RMID, nullptr);
    if (shm_.shmaddr == reinterpret_cast<char*>(-1)) {
      image->data = nullptr;
      XDestroyImage(image);
      return;
    }
    const bool attached = XShmAttach(display, &shm_) && !connection_.sync_failed();
    if (!attached) {
      shmdt(shm_.shmaddr);
      XDestroyImage(image);
      return;
    }
    image_ = image;
  }

  const GrabRegion& region() const override { return region_; }

  Result<void> grab(std::span<std::byte> frame) override {
    if (frame.size() != frame_bytes()) return fail_with("The frame to grab into has the wrong size.");
    if (visible_.width == 0) {
      std::memset(frame.data(), 0, frame.size());
      return {};
    }
    ::Display* display = connection_.display();
    XImage* image = image_;
    XImage* fresh = nullptr;
    if (image != nullptr) {
      if (!XShmGetImage(display, connection_.root(), image, visible_.screen_x, visible_.screen_y, AllPlanes) ||
          connection_.sync_failed())
        return fail_with("The screen could not be read.");
    } else {
      fresh = XGetImage(display, connection_.root(), visible_.screen_x, visible_.screen_y, visible_.width,
                        visible_.height, AllPlanes, ZPixmap);
      if (fresh == nullptr) return fail_with("The screen could not be read.");
      image = fresh;
    }
    copy_rows(*image, frame);
    if (fresh != nullptr) XDestroyImage(fresh);
    return {};
  }

 private:
  void copy_rows(const XImage& image, std::span<std::byte> frame) const {
    const std::size_t row_bytes = std::size_t(region_.width) * 4;
    const std::size_t visible_bytes = std::size_t(visible_.width) * 4;
    const bool whole_rows = visible_.left == 0 && visible_.width == region_.width;
    for (std::uint32_t row = 0; row < region_.height; ++row) {
      std::byte* dst = frame.data() + row * row_bytes;
      if (row < visible_.top || row >= visible_.top + visible_.height) {
        std::memset(dst, 0, row_bytes);
        continue;
      }
      const char* src = image.data + std::size_t(row - visible_.top) * image.bytes_per_line;
      if (whole_rows) {
        std::memcpy(dst, src, row_bytes);
        continue;
      }
      std::memset(dst, 0, row_bytes);
      std::memcpy(dst + std::size_t(visible_.left) * 4, src, visible_bytes);
    }
  }

  x11::Connection connection_;
  GrabRegion region_;
  Visible visible_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
};

class X11ScreenGrabberService final : public ScreenGrabberService {
 public:
  explicit X11ScreenGrabberService(std::string display_name) : display_name_(std::move(display_name)) {}

  Result<std::unique_ptr<ScreenGrabber>> open_grabber(const GrabRegion& region) const override {
    if (region.width == 0 || region.height == 0) return fail_with("The area to record is empty.");
    auto connection = x11::Connection::open(display_name_);
    if (!connection) return fail_with("The X display could not be opened for recording.");
    ::Display* display = connection->display();
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    // Blue, green, red and padding in memory: what the encoder is told.
    const bool common = DefaultDepth(display, screen) >= 24 && visual->red_mask == 0xff0000 &&
                        visual->green_mask == 0xff00 && visual->blue_mask == 0xff &&
                        ImageByteOrder(display) == LSBFirst;
    if (!common) return fail_with("The screen's pixels are not 32-bit true colour, which recording needs.");
    const Visible visible = visible_part(region, DisplayWidth(display, screen), DisplayHeight(display, screen));
    auto grabber = std::make_unique<X11ScreenGrabber>(std::move(*connection), region, visible);
    grabber->attach_shared_memory();
    return grabber;
  }

 private:
  std::string display_name_;
};

}  // namespace

std::unique_ptr<ScreenGrabberService> x11_screen_grabber_service(std::string display_name) {
  return std::make_unique<X11ScreenGrabberService>(std::move(display_name));
}

}  // namespace kr::platform
