#pragma once
// One writer per project package in this process: the append job and the
// shortening of unused appended video hold the package's lock while they
// change its recording, and the opening job holds it while it shortens and
// opens, so a second job on the same package waits for the first instead of
// cutting a recording that is being joined.

#include <filesystem>
#include <memory>
#include <mutex>

namespace kr::app {

class PackageLock {
 public:
  // Waits until no other thread holds the lock of `package` (paths are
  // compared after making them absolute and lexically normal). The thread
  // that holds it may take it again.
  explicit PackageLock(const std::filesystem::path& package);
  ~PackageLock();
  PackageLock(const PackageLock&) = delete;
  PackageLock& operator=(const PackageLock&) = delete;

 private:
  std::shared_ptr<std::recursive_mutex> mutex_;
};

}  // namespace kr::app
