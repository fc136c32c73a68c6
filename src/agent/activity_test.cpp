#include "agent/activity.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace kr::agent {
namespace {

using Times = std::vector<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TypingCase {
  Times keys;
  double end_ms;
  std::vector<TypingSection> expected;
};

TEST(ActivitySections, TypingStretches) {
  const std::vector<TypingCase> cases = {
      {{1000, 2000, 3000}, 60000, {{800, 3400, 3}}},
      {{1000, 2000}, 60000, {}},
      {{100, 1600, 3100}, 60000, {{0, 3500, 3}}},  // gaps of exactly 1500 join
      {{1000, 2000, 3501, 4000, 4500}, 60000, {{3301, 4900, 3}}},
      {{9000, 9500, 9900}, 10000, {{8800, 10000, 3}}},  // cut at the end
      {{3000, 1000, 2000}, 60000, {{800, 3400, 3}}},    // sorted first
      {{1000, kNaN, 2000, 3000}, kNaN, {{800, 3400, 3}}},  // NaN sorts last and breaks no stretch before it
  };
  for (const TypingCase& c : cases) {
    const ActivitySections out = find_activity_sections(c.keys, {}, {}, c.end_ms);
    ASSERT_EQ(out.typing.size(), c.expected.size()) << c.keys.size() << " keys";
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(out.typing[i].start_ms, c.expected[i].start_ms);
      EXPECT_EQ(out.typing[i].end_ms, c.expected[i].end_ms);
      EXPECT_EQ(out.typing[i].keys, c.expected[i].keys);
    }
  }
}

struct IdleCase {
  Times positions;
  double end_ms;
  std::vector<IdleSection> expected;
};

TEST(ActivitySections, IdleStretches) {
  const std::vector<IdleCase> cases = {
      {{}, 10000, {{0, 10000}}},
      {{}, 2400, {}},
      {{}, 2500, {{0, 2500}}},
      {{2400, 2450}, 2450, {}},
      {{4000}, 4100, {{0, 3500}}},
      {{10000, 12400}, 12600, {{0, 9500}}},
      {{10000, 12500}, 12600, {{0, 9500}, {10500, 12000}}},
      {{10000, 13000}, 13100, {{0, 9500}, {10500, 12500}}},
      {{2000, 8000}, 10000, {{2500, 7500}}},
      {{2000, 8000}, 11000, {{2500, 7500}, {8500, 11000}}},
      {{0, 3000}, 3100, {{0, 2500}}},  // an event at 0 keeps the start at 0
      {{1000, 7000}, 5000, {{1500, 5000}}},
      {{4000, 7000}, 5000, {{0, 3500}}},  // 4500 to 5000 is too short
      {{1000, kNaN, kInf, 1200}, 1200, {}},  // non-finite events are left out
  };
  for (const IdleCase& c : cases) {
    const ActivitySections out = find_activity_sections({}, {}, c.positions, c.end_ms);
    ASSERT_EQ(out.idle.size(), c.expected.size()) << "end " << c.end_ms;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(out.idle[i].start_ms, c.expected[i].start_ms) << "end " << c.end_ms;
      EXPECT_EQ(out.idle[i].end_ms, c.expected[i].end_ms) << "end " << c.end_ms;
    }
  }
}

TEST(ActivitySections, PressesAreSortedCompleteAndCountAsEvents) {
  const Times presses = {7000, -5, kNaN, 1000, 90000};
  const ActivitySections out = find_activity_sections({}, presses, {}, 10000);
  ASSERT_EQ(out.clicks.size(), 5u);
  EXPECT_EQ(out.clicks[0], -5);
  EXPECT_EQ(out.clicks[1], 1000);
  EXPECT_EQ(out.clicks[2], 7000);
  EXPECT_EQ(out.clicks[3], 90000);
  EXPECT_TRUE(std::isnan(out.clicks[4]));
  // Between the presses at 1000 and 7000: 1500 ... 6500; after 7000 the
  // press at 90000 lies beyond the end, so the range runs to the end.
  ASSERT_EQ(out.idle.size(), 2u);
  EXPECT_EQ(out.idle[0].start_ms, 1500);
  EXPECT_EQ(out.idle[0].end_ms, 6500);
  EXPECT_EQ(out.idle[1].start_ms, 7500);
  EXPECT_EQ(out.idle[1].end_ms, 10000);
}

}  // namespace
}  // namespace kr::agent
