#pragma once
// A screen grabber that paints each frame with the number of its grab (the
// first four bytes hold it, the rest is grey) and can be told to fail. It
// keeps the scene of the last grabber opened, and says it keeps windows
// apart unless told otherwise.

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/screen_grabber.hpp"

namespace kr::platform::fake {

class FakeScreenGrabberService final : public ScreenGrabberService {
 public:
  // Grabs so far, by every grabber of the service.
  std::shared_ptr<std::atomic<std::uint32_t>> grabs = std::make_shared<std::atomic<std::uint32_t>>(0);
  // Grabs fail from this count on (opening fails for 0).
  std::shared_ptr<std::atomic<std::uint32_t>> fail_from =
      std::make_shared<std::atomic<std::uint32_t>>(~std::uint32_t{0});
  // Grabbers opened so far.
  std::shared_ptr<std::atomic<std::uint32_t>> opened = std::make_shared<std::atomic<std::uint32_t>>(0);
  // False: `windows_apart` is Unsupported, as on an X server without
  // Composite.
  bool apart = true;

  Result<void, Unsupported> windows_apart() const override {
    if (apart) return {};
    return fail(Unsupported{"keeping windows apart in a screen capture"});
  }

  Result<std::unique_ptr<ScreenGrabber>> open_grabber(const GrabRegion& region, const GrabScene& scene) const override {
    if (fail_from->load() == 0) return fail_with("The X display could not be opened for recording.");
    {
      std::lock_guard lock(mutex_);
      last_scene_ = scene;
    }
    opened->fetch_add(1);
    return std::unique_ptr<ScreenGrabber>(new Grabber(region, grabs, fail_from));
  }

  GrabScene last_scene() const {
    std::lock_guard lock(mutex_);
    return last_scene_;
  }

 private:
  class Grabber final : public ScreenGrabber {
   public:
    Grabber(GrabRegion region, std::shared_ptr<std::atomic<std::uint32_t>> grabs,
            std::shared_ptr<std::atomic<std::uint32_t>> fail_from)
        : region_(region), grabs_(std::move(grabs)), fail_from_(std::move(fail_from)) {}
    const GrabRegion& region() const override { return region_; }
    Result<void> grab(std::span<std::byte> frame) override {
      if (frame.size() != frame_bytes()) return fail_with("The frame to grab into has the wrong size.");
      const std::uint32_t n = grabs_->fetch_add(1);
      if (n >= fail_from_->load()) return fail_with("The screen could not be read.");
      std::memset(frame.data(), 0x80, frame.size());
      std::memcpy(frame.data(), &n, std::min<std::size_t>(sizeof n, frame.size()));
      return {};
    }

   private:
    GrabRegion region_;
    std::shared_ptr<std::atomic<std::uint32_t>> grabs_;
    std::shared_ptr<std::atomic<std::uint32_t>> fail_from_;
  };

  mutable std::mutex mutex_;
  mutable GrabScene last_scene_;
};

}  // namespace kr::platform::fake
