#include "app/timeline/numbers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace kr::app {
namespace {

std::string saturated_integer_text(double r) {
  std::int64_t whole = 0;
  if (r >= 9223372036854775807.0) {
    whole = std::numeric_limits<std::int64_t>::max();
  } else if (r <= -9223372036854775808.0) {
    whole = std::numeric_limits<std::int64_t>::min();
  } else if (!std::isnan(r)) {
    whole = static_cast<std::int64_t>(r);
  }
  return std::to_string(whole);
}

}  // namespace

std::string format_number_trimmed(double x) {
  // Infinities count as beyond the integer range rather than as a fraction.
  if (!std::isfinite(x)) return saturated_integer_text(x);
  const double r = std::round(x);
  if (std::abs(x - r) < 1e-9) return saturated_integer_text(r);
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", x);
  std::string out(text);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

}  // namespace kr::app
