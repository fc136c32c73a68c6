#pragma once
// A screen grabber that paints each frame with the number of its grab (the
// first four bytes hold it, the rest is grey) and can be told to fail.

#include <atomic>
#include <cstring>
#include <memory>

#include "platform/screen_grabber.hpp"

namespace kr::platform::fake {

class FakeScreenGrabberService final : public ScreenGrabberService {
 public:
  // Grabs so far, by every grabber of the service.
  std::shared_ptr<std::atomic<std::uint32_t>> grabs = std::make_shared<std::atomic<std::uint32_t>>(0);
  // Grabs fail from this count on (opening fails for 0).
  std::shared_ptr<std::atomic<std::uint32_t>> fail_from =
      std::make_shared<std::atomic<std::uint32_t>>(~std::uint32_t{0});

  Result<std::unique_ptr<ScreenGrabber>> open_grabber(const GrabRegion& region) const override {
    if (fail_from->load() == 0) return fail_with("The X display could not be opened for recording.");
    return std::unique_ptr<ScreenGrabber>(new Grabber(region, grabs, fail_from));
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
};

}  // namespace kr::platform::fake
