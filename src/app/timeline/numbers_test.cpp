#include "app/timeline/numbers.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace kr::app {
namespace {

TEST(NumberLabel, WholeWithinABillionthElseTwoDecimalsTrimmed) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    const char* text;
  };
  for (const Case c : {Case{3.0, "3"}, Case{2.999, "3"}, Case{2, "2"}, Case{1.5, "1.5"}, Case{1.25, "1.25"},
                       Case{1.333, "1.33"}, Case{0.999, "1"}, Case{0.5, "0.5"}, Case{-1.25, "-1.25"},
                       Case{100.001, "100"}, Case{3.0000000001, "3"}, Case{-0.001, "0"},
                       Case{1e20, "9223372036854775807"}, Case{-1e20, "-9223372036854775808"},
                       Case{kInf, "9223372036854775807"}, Case{std::numeric_limits<double>::quiet_NaN(), "0"}}) {
    EXPECT_EQ(format_number_trimmed(c.x), c.text) << c.text;
  }
}

}  // namespace
}  // namespace kr::app
