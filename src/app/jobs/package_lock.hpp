#pragma once
// One writer per project package in this process: the append job and the
// shortening of unused appended video hold the package's lock while they
// change its recording, and the opening job holds it while it shortens and
// opens, so a second job on the same package waits for the first instead of
// cutting a recording that is being joined.

#include <filesystem>

#include "core/path_locks.hpp"

namespace kr::app {

class PackageLock {
 public:
  // Waits until no other thread holds the lock of `package` (paths compared
  // as `core::path_lock_key` gives them). The thread that holds it may take
  // it again.
  explicit PackageLock(const std::filesystem::path& package);

 private:
  core::PathLocks::Hold hold_;
};

}  // namespace kr::app
