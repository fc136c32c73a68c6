#include "app/jobs/package_lock.hpp"

namespace kr::app {
namespace {

core::PathLocks& package_locks() {
  static auto* locks = new core::PathLocks;
  return *locks;
}

}  // namespace

PackageLock::PackageLock(const std::filesystem::path& package) : hold_(package_locks(), package) {}

}  // namespace kr::app
