#pragma once
// The video capture devices (cameras, capture cards) of the machine.
//
// On Linux they are the V4L2 device nodes /dev/video<N> that can capture
// video (a camera has one such node; its metadata nodes cannot capture and
// are left out). A listing opens each node only to ask what it is.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kr::platform {

struct VideoDevice {
  // What opens the device: the stable link under /dev/v4l/by-id when there is
  // one (it survives replugging and restarts), else the node ("/dev/video0").
  std::string path;
  // The device's own name ("Integrated Camera"), valid UTF-8.
  std::string name;
  // The node itself, "/dev/video0".
  std::string node;

  friend bool operator==(const VideoDevice&, const VideoDevice&) = default;
};

class CameraService {
 public:
  virtual ~CameraService() = default;

  // The capture devices in the order of their node numbers. Nodes that cannot
  // be opened or asked are left out; no devices is an empty list.
  virtual std::vector<VideoDevice> list_video_capture_devices() const = 0;
};

// The machine's devices under /dev.
const CameraService& system_cameras();

// The devices under `dev_folder` (which stands for /dev: its video<N> nodes
// and its v4l/by-id links).
std::unique_ptr<CameraService> v4l2_camera_service(std::filesystem::path dev_folder);

}  // namespace kr::platform
