#include "media/number_text.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kr::media {
namespace {

TEST(NumberText, FormsUsedInToolArguments) {
  EXPECT_EQ(shortest_decimal(30), "30");
  EXPECT_EQ(shortest_decimal(30000.0 / 1001), "29.97002997002997");
  EXPECT_EQ(shortest_decimal(0.1), "0.1");
  EXPECT_EQ(fixed_decimals(0.6, 4), "0.6000");
  EXPECT_EQ(fixed_decimals(1.5, 4), "1.5000");
  EXPECT_EQ(seconds_text(12345.6789), "12.346");
  EXPECT_EQ(seconds_text(1500), "1.500");
  EXPECT_EQ(seconds_text(0), "0.000");

  struct Case {
    double value;
    std::int64_t rounded;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{1234.5, 1235},  {-1234.5, -1235}, {0.49, 0},  {nan, 0},
                        {1e300, INT64_MAX}, {-1e300, INT64_MIN}, {2.5, 3}};
  for (const Case& c : cases) EXPECT_EQ(round_to_int64(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace kr::media
