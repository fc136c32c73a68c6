#pragma once
// A camera service that reports a test's devices.

#include <vector>

#include "platform/cameras.hpp"

namespace kr::platform::fake {

class FakeCameraService final : public CameraService {
 public:
  std::vector<VideoDevice> devices;

  std::vector<VideoDevice> list_video_capture_devices() const override { return devices; }
};

}  // namespace kr::platform::fake
