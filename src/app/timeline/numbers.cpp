#include "app/timeline/numbers.hpp"

#include <cmath>
#include <cstdio>

#include "core/number_text.hpp"

namespace kr::app {

std::string format_number_trimmed(double x) {
  // Infinities count as beyond the integer range rather than as a fraction.
  if (!std::isfinite(x)) return std::to_string(core::saturated_int64(x));
  const double r = std::round(x);
  if (std::abs(x - r) < 1e-9) return std::to_string(core::saturated_int64(r));
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", x);
  std::string out(text);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

}  // namespace kr::app
