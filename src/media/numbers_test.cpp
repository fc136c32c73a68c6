#include "media/numbers.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kr::media {
namespace {

TEST(Numbers, FormsUsedInToolArguments) {
  EXPECT_EQ(shortest_decimal_text(30), "30");
  EXPECT_EQ(shortest_decimal_text(30000.0 / 1001), "29.97002997002997");
  EXPECT_EQ(decimal_text(0.6, 4), "0.6000");
  EXPECT_EQ(seconds_text(12345.6789), "12.346");
  EXPECT_EQ(seconds_text(0), "0.000");
}

TEST(Numbers, RoundingToWholeNumbers) {
  struct Case {
    double value;
    std::int64_t rounded;
  };
  const Case cases[] = {{1234.5, 1235},
                        {-1234.5, -1235},
                        {2.5, 3},
                        {0.49, 0},
                        {std::numeric_limits<double>::quiet_NaN(), 0},
                        {1e300, std::numeric_limits<std::int64_t>::max()},
                        {-std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::min()}};
  for (const Case& c : cases) EXPECT_EQ(round_to_int64(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace kr::media
