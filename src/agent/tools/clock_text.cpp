#include "agent/tools/clock_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kr::agent {

std::string format_clock_ms(double ms) {
  const double value = std::isfinite(ms) && ms > 0 ? ms : 0;
  // The tenths exactly as value / 1000 x 10, so that halves land where the
  // model has always seen them (600,050 ms reads 10:00.1).
  const double seconds_total = std::round(value / 1000 * 10) / 10;
  const double minutes = std::floor(seconds_total / 60);
  const std::uint64_t whole_minutes =
      minutes >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(minutes);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%04.1f", std::fmod(seconds_total, 60));
  return std::to_string(whole_minutes) + ":" + seconds;
}

core::Json format_clock_list(std::span<const double> times_ms) {
  core::Json list = core::Json::array();
  auto& array = *list.get_ptr<core::Json::array_t*>();
  array.reserve(times_ms.size());
  for (double t : times_ms) array.emplace_back(format_clock_ms(t));
  return list;
}

std::string format_items_time_note(double ms) {
  return format_clock_ms(ms) + " is not on the timeline";
}

std::string format_layers_time_note(double ms) {
  return "there is no cut at " + format_clock_ms(ms) + "; use a clip's startMs from get_project";
}

}  // namespace kr::agent
