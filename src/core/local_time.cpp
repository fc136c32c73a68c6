#include "core/local_time.hpp"

#include <cstdio>
#include <ctime>

namespace kr::core {

std::string local_time_stamp(std::chrono::system_clock::time_point instant) {
  using namespace std::chrono;
  const auto since = instant.time_since_epoch();
  const auto whole = floor<seconds>(since);
  const auto millis = duration_cast<milliseconds>(since - whole).count();
  const std::time_t t = static_cast<std::time_t>(whole.count());
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  char millis_text[8];
  std::snprintf(millis_text, sizeof millis_text, "-%03d", static_cast<int>(millis));
  return std::string(text, length) + millis_text;
}

}  // namespace kr::core
