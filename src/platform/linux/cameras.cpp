#include "platform/cameras.hpp"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <system_error>

#include "core/utf8.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

// N of a node named "video<N>".
std::optional<unsigned> node_number(const std::string& name) {
  static constexpr std::string_view kPrefix = "video";
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return std::nullopt;
  unsigned number = 0;
  const char* begin = name.data() + kPrefix.size();
  const char* end = name.data() + name.size();
  auto [stop, error] = std::from_chars(begin, end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

// The device's name when `node` is a V4L2 device that captures video.
std::optional<std::string> capture_device_name(const fs::path& node) {
  const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  v4l2_capability caps{};
  int status = 0;
  do {
    status = ::ioctl(fd, VIDIOC_QUERYCAP, &caps);
  } while (status < 0 && errno == EINTR);
  ::close(fd);
  if (status < 0) return std::nullopt;
  // The capabilities of this node (a device's other nodes carry metadata).
  const std::uint32_t node_caps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
  if ((node_caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) == 0) return std::nullopt;
  const auto* card = reinterpret_cast<const char*>(caps.card);
  return core::utf8_lossy(std::string_view(card, ::strnlen(card, sizeof caps.card)));
}

// The by-id links of the nodes: node → link.
std::map<fs::path, fs::path> stable_links(const fs::path& dev_folder) {
  std::map<fs::path, fs::path> links;
  std::error_code error;
  for (fs::directory_iterator it(dev_folder / "v4l" / "by-id", error), end; !error && it != end; it.increment(error)) {
    const fs::path target = fs::weakly_canonical(it->path(), error);
    if (error) {
      error.clear();
      continue;
    }
    // The first link in name order is kept for a node, so the choice is
    // stable.
    auto [place, inserted] = links.emplace(target, it->path());
    if (!inserted && it->path() < place->second) place->second = it->path();
  }
  return links;
}

class V4l2CameraService final : public CameraService {
 public:
  explicit V4l2CameraService(fs::path dev_folder) : dev_folder_(std::move(dev_folder)) {}

  std::vector<VideoDevice> list_video_capture_devices() const override {
    std::vector<std::pair<unsigned, fs::path>> nodes;
    std::error_code error;
    for (fs::directory_iterator it(dev_folder_, error), end; !error && it != end; it.increment(error)) {
      if (auto number = node_number(it->path().filename().string())) nodes.emplace_back(*number, it->path());
    }
    std::sort(nodes.begin(), nodes.end());
    std::map<fs::path, fs::path> links;
    bool links_read = false;
    std::vector<VideoDevice> devices;
    for (const auto& [number, node] : nodes) {
      auto name = capture_device_name(node);
      if (!name) continue;
      if (!links_read) {
        links = stable_links(dev_folder_);
        links_read = true;
      }
      VideoDevice device;
      device.node = node.string();
      device.name = std::move(*name);
      const fs::path canonical = fs::weakly_canonical(node, error);
      auto link = error ? links.end() : links.find(canonical);
      device.path = link != links.end() ? link->second.string() : device.node;
      devices.push_back(std::move(device));
    }
    return devices;
  }

 private:
  fs::path dev_folder_;
};

}  // namespace

const CameraService& system_cameras() {
  static const V4l2CameraService service{fs::path("/dev")};
  return service;
}

std::unique_ptr<CameraService> v4l2_camera_service(std::filesystem::path dev_folder) {
  return std::make_unique<V4l2CameraService>(std::move(dev_folder));
}

}  // namespace kr::platform
