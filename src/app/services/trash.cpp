#include "app/services/trash.hpp"

#include <system_error>
#include <thread>

namespace kr::app {
namespace {

namespace fs = std::filesystem;

}  // namespace

Result<void> move_to_recycle_bin(const fs::path& path, platform::Trash& trash) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return fail_with(ec.message());
  KR_TRY(trash.move_to_trash(absolute));
  return {};
}

Result<void> trash_package(Prefs& prefs, const fs::path& path, platform::Trash& trash) {
  Result<void> moved;
  for (int attempt = 0; attempt < kTrashAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kTrashRetryWait);
    moved = move_to_recycle_bin(path, trash);
    if (moved) {
      forget_recent_project(prefs, path);
      return {};
    }
  }
  return moved;
}

}  // namespace kr::app
