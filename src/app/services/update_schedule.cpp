#include "app/services/update_schedule.hpp"

#include <cstdlib>

#include "app/services/clock.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kUpdateCheckInterval = 86'400;

}  // namespace

bool update_check_due(const Prefs& prefs, std::uint64_t now_seconds, bool fake_version) {
  if (!prefs.check_updates) return false;
  if (prefs.last_update_check) {
    const std::uint64_t last = *prefs.last_update_check;
    const std::uint64_t elapsed = now_seconds >= last ? now_seconds - last : 0;
    if (elapsed < kUpdateCheckInterval) return fake_version;
  }
  return true;
}

bool claim_daily_update_check(Prefs& prefs) {
  const std::uint64_t now = unix_seconds_now();
  if (!update_check_due(prefs, now, std::getenv("KR_FAKE_VERSION") != nullptr)) return false;
  prefs.last_update_check = now;
  save_prefs_unasked(prefs);
  return true;
}

}  // namespace kr::app
