#include "app/services/clock.hpp"

#include <chrono>

namespace kr::app {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::uint64_t unix_seconds_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

}  // namespace kr::app
