#include "platform/cameras.hpp"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

// Nodes that are no capture devices: a plain file, a folder, a FIFO, the null
// device and a link to it, and names that only look like nodes. None is
// listed, and the listing neither blocks nor fails.
TEST(Cameras, LeavesOutWhatIsNoCaptureDevice) {
  test::TempFolder dev;
  std::ofstream(dev.path() / "video0") << "not a device";
  fs::create_directory(dev.path() / "video1");
  ASSERT_EQ(::mkfifo((dev.path() / "video2").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dev.path() / "video3");
  std::ofstream(dev.path() / "video") << "";
  std::ofstream(dev.path() / "videoX") << "";
  std::ofstream(dev.path() / "video-1") << "";
  EXPECT_TRUE(v4l2_camera_service(dev.path())->list_video_capture_devices().empty());
  EXPECT_TRUE(v4l2_camera_service(dev.path() / "missing")->list_video_capture_devices().empty());
}

}  // namespace
}  // namespace kr::platform
