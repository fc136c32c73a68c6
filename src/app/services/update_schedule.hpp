#pragma once
// When the daily update check is due, and claiming it at start-up.

#include <cstdint>

#include "app/services/prefs.hpp"

namespace kr::app {

// The daily update check, given the current time in whole seconds since 1970
// and whether KR_FAKE_VERSION is present: never with update checks off; else
// due unless the last check is less than 86,400 s ago (a last check in the
// future counts as just now), and always with a fake version.
bool update_check_due(const Prefs& prefs, std::uint64_t now_seconds, bool fake_version);

// The start-up step of the check: when `update_check_due` holds now (with
// KR_FAKE_VERSION looked up in the environment), stores now as the last check,
// saves the preferences (`save_prefs_unasked`: an unreadable prefs.json is
// left as it is) and returns true, and the caller starts the check;
// otherwise changes nothing and returns false.
bool claim_daily_update_check(Prefs& prefs);

}  // namespace kr::app
