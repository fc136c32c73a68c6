#include "core/float_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace kr::core {
namespace {

TEST(FloatOrder, SortsEveryValueIncludingNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> values = {nan, 1, 0.0, -nan, inf, -0.0, -inf, -1};
  std::stable_sort(values.begin(), values.end(), float_total_less);
  std::ostringstream out;
  for (double v : values) out << (std::signbit(v) ? "-" : "+") << std::fabs(v) << ' ';
  EXPECT_EQ(out.str(), "-nan -inf -1 -0 +0 +1 +inf +nan ");
}

}  // namespace
}  // namespace kr::core
