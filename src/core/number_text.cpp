#include "core/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kr::core {

std::string format_factor(double factor) {
  // Fixed notation without a precision is the shortest text that reads back
  // exactly; 1e308 needs 309 digits.
  char digits[400];
  const auto written = std::to_chars(digits, digits + sizeof digits, factor, std::chars_format::fixed);
  return std::string(digits, written.ptr);
}

std::string format_times(double factor) { return format_factor(factor) + "\u00d7"; }

std::string format_whole_percent(double share) {
  const double percent = std::round(share * 100);
  return std::to_string(std::isfinite(percent) ? saturated_int64(percent) : 0) + "%";
}

std::string format_minutes_seconds(double ms, int minute_digits) {
  const double value = std::isnan(ms) ? 0 : std::max(ms, 0.0);
  // Whole hundredths of a second, so that 59.999 s carries into the minute.
  const double hundredths = std::round(value / 10);
  constexpr double kMaxMinutes = std::numeric_limits<std::uint32_t>::max();
  const double minutes = std::min(std::floor(hundredths / 6000), kMaxMinutes);
  const double rest = std::min(hundredths - minutes * 6000, 5999.0);
  char text[48];
  std::snprintf(text, sizeof text, "%0*u:%05.2f", minute_digits, static_cast<unsigned>(minutes), rest / 100);
  return text;
}

std::int64_t saturated_int64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace kr::core
