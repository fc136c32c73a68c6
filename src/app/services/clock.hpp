#pragma once
// The wall clock as the shell stores it (the last update check).

#include <cstdint>

namespace kr::app {

// The current time in whole seconds since 1970-01-01 00:00 UTC (0 before).
std::uint64_t unix_seconds_now();

}  // namespace kr::app
