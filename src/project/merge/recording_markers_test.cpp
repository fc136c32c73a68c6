#include "project/merge/recording_markers.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::parse;

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

TEST(MarkerShift, RoundsHalvesAwayFromZeroAndSaturates) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {90000, 90000},
      {1.5, 2},
      {-1.5, -2},
      {2.5, 3},
      {0.49, 0},
      {-0.5, -1},
      {std::nan(""), 0},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {9223372036854775808.0, kMax},
      {1e300, kMax},
      {inf, kMax},
      {-9223372036854775808.0, kMin},
      {-inf, kMin},
  };
  for (const auto& [shift, expected] : cases) EXPECT_EQ(marker_shift_ms(shift), expected) << shift;
}

TEST(ShiftedMarker, MovesReadableDatesAndRenewsIds) {
  core::ScopedIdSource ids(core::sequential_id_source());
  EXPECT_EQ(compact(shifted_recording_marker(parse(R"({"label":"a","date":"2024-05-01T10:00:00Z","id":7})"), 90000)),
            canonical(R"({"label":"a","date":"2024-05-01T10:01:30.000Z","id":"0123456789"})"));

  struct Case {
    const char* marker;
    std::int64_t shift;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {R"({"date":"yesterday"})", 1000, R"({"date":"yesterday"})"},
      {R"({"date":1714557600000})", 1000, R"({"date":1714557600000})"},
      {R"(2500.5)", 1000, R"(2500.5)"},
      {R"("2024-05-01T10:00:00Z")", 1000, R"("2024-05-01T10:00:00Z")"},
      {R"({"at":1})", 1000, R"({"at":1})"},
      // Offsets, the space and "t" separators; digits below the millisecond are dropped.
      {R"({"date":"2024-05-01 12:00:00.123456+02:00"})", 0, R"({"date":"2024-05-01T10:00:00.123Z"})"},
      {R"({"date":"2024-05-01t10:00:00.9999z"})", -999, R"({"date":"2024-05-01T10:00:00.000Z"})"},
      {R"({"date":"2024-05-01T10:00:00Z"})", 1, R"({"date":"2024-05-01T10:00:00.001Z"})"},
      // Years outside four digits carry their sign.
      {R"({"date":"0000-01-01T00:00:00Z"})", -1, R"({"date":"-0001-12-31T23:59:59.999Z"})"},
      {R"({"date":"9999-12-31T23:59:59Z"})", 1000, R"({"date":"+10000-01-01T00:00:00.000Z"})"},
      // A shift the millisecond count cannot hold leaves the date alone.
      {R"({"date":"2024-05-01T10:00:00Z"})", kMax, R"({"date":"2024-05-01T10:00:00Z"})"},
      {R"({"date":"1960-05-01T10:00:00Z"})", kMin, R"({"date":"1960-05-01T10:00:00Z"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compact(shifted_recording_marker(parse(c.marker), c.shift)), canonical(c.expected)) << c.marker;
  }
}

}  // namespace
}  // namespace kr::project
