#include "app/jobs/package_lock.hpp"

#include <map>
#include <string>

namespace kr::app {
namespace {

namespace fs = std::filesystem;

std::string lock_key(const fs::path& package) {
  std::error_code ec;
  fs::path absolute = fs::absolute(package, ec);
  if (ec) absolute = package;
  std::string key = absolute.lexically_normal().generic_string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::shared_ptr<std::recursive_mutex> package_mutex(const fs::path& package) {
  static std::mutex table_mutex;
  static std::map<std::string, std::weak_ptr<std::recursive_mutex>> table;
  std::lock_guard lock(table_mutex);
  auto& slot = table[lock_key(package)];
  auto mutex = slot.lock();
  if (!mutex) {
    mutex = std::make_shared<std::recursive_mutex>();
    slot = mutex;
  }
  // Drop entries whose packages nobody holds any more.
  for (auto it = table.begin(); it != table.end();) it = it->second.expired() ? table.erase(it) : std::next(it);
  return mutex;
}

}  // namespace

PackageLock::PackageLock(const fs::path& package) : mutex_(package_mutex(package)) { mutex_->lock(); }

PackageLock::~PackageLock() { mutex_->unlock(); }

}  // namespace kr::app
