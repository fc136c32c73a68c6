#include "core/path_locks.hpp"

#include <system_error>

namespace kr::core {

namespace fs = std::filesystem;

std::string path_lock_key(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  // The resolved form of the part that exists, the rest appended as given.
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) resolved = absolute;
  std::string key = resolved.lexically_normal().generic_string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::shared_ptr<std::recursive_mutex> PathLocks::mutex_of(const fs::path& path) {
  const std::string key = path_lock_key(path);
  std::lock_guard guard(mutex_);
  std::shared_ptr<std::recursive_mutex> mutex = entries_[key].lock();
  if (!mutex) {
    mutex = std::make_shared<std::recursive_mutex>();
    entries_[key] = mutex;
  }
  // Forget the paths nobody holds or waits for any more.
  std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
  return mutex;
}

PathLocks::Hold::Hold(PathLocks& table, const fs::path& path) : mutex_(table.mutex_of(path)) { mutex_->lock(); }

PathLocks::Hold::~Hold() { mutex_->unlock(); }

}  // namespace kr::core
