#include "core/number_text.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace kr::core {
namespace {

TEST(NumberText, FactorsAreTheShortestExactDecimalWithoutExponent) {
  struct Case {
    double factor;
    const char* text;
  };
  for (const Case c : {Case{2, "2"}, Case{1.5, "1.5"}, Case{0.25, "0.25"}, Case{0.75, "0.75"}, Case{1.2, "1.2"},
                       Case{-1.25, "-1.25"}, Case{1e20, "100000000000000000000"}, Case{1e-7, "0.0000001"}}) {
    EXPECT_EQ(format_factor(c.factor), c.text) << c.text;
  }
  EXPECT_EQ(format_times(0.75), "0.75\u00d7");
  EXPECT_EQ(format_times(1.2), "1.2\u00d7");
  EXPECT_EQ(format_times(8), "8\u00d7");
}

TEST(NumberText, SharesAreWholePercentages) {
  struct Case {
    double share;
    const char* text;
  };
  for (const Case c : {Case{0, "0%"}, Case{0.25, "25%"}, Case{1.5, "150%"}, Case{0.125, "13%"}, Case{-0.5, "-50%"},
                       Case{std::numeric_limits<double>::quiet_NaN(), "0%"}, Case{1e30, "9223372036854775807%"}}) {
    EXPECT_EQ(format_whole_percent(c.share), c.text) << c.text;
  }
}

TEST(NumberText, MinutesAndSecondsRoundToHundredthsFirst) {
  struct Case {
    double ms;
    int digits;
    const char* text;
  };
  for (const Case c : {Case{61250, 2, "01:01.25"}, Case{64000, 2, "01:04.00"}, Case{59999, 2, "01:00.00"},
                       Case{59994, 2, "00:59.99"}, Case{-5, 2, "00:00.00"},
                       Case{std::numeric_limits<double>::quiet_NaN(), 2, "00:00.00"},
                       Case{3723456, 2, "62:03.46"}, Case{60000, 1, "1:00.00"}, Case{62000, 1, "1:02.00"},
                       Case{5250, 1, "0:05.25"}, Case{1e300, 1, "4294967295:59.99"}}) {
    EXPECT_EQ(format_minutes_seconds(c.ms, c.digits), c.text) << c.ms;
  }
}

}  // namespace
}  // namespace kr::core
