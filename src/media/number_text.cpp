#include "media/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace kr::media {
namespace {
// Room for any double in fixed notation with a few decimals (the largest
// has 309 digits before the point).
constexpr int kBufferSize = 400;
}  // namespace

std::string shortest_decimal(double value) {
  char buffer[kBufferSize];
  auto [end, ec] = std::to_chars(buffer, buffer + kBufferSize, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string fixed_decimals(double value, int decimals) {
  char buffer[kBufferSize];
  auto [end, ec] = std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string seconds_text(double ms) { return fixed_decimals(ms / 1000.0, 3); }

std::int64_t round_to_int64(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  // 2^63 is exactly representable; every double below it converts safely.
  constexpr double kLimit = 9223372036854775808.0;
  if (rounded >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (rounded < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

}  // namespace kr::media
