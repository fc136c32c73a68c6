#pragma once
// A small file system of its own for a test (a tmpfs mounted on a folder),
// so that writes run out of space as on a full disk. Mounting needs the
// right to mount, which the tests have when they run as root.

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace kr::app::testing {

class SmallDisk {
 public:
  // Mounts a file system of `megabytes` on `folder`, which is made first.
  SmallDisk(std::filesystem::path folder, int megabytes) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    const std::string options = "size=" + std::to_string(megabytes) + "m";
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Whether it is mounted; a test without the right skips.
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace kr::app::testing
