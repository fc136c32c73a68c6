#include "app/editor/axis.hpp"

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/axis_walk.hpp"
#include "engine/engine_test_support.hpp"
#include "fixtures/agent/one_hour_project.hpp"

namespace kr::app {
namespace {

using engine::testing::card_slice;
using engine::testing::video_slice;

// A piece at double speed (output 0-5,000 over source 0-10,000), then one at
// normal speed (output 5,000-8,000 over source 20,000-23,000).
TimelineAxis two_pieces() {
  return timeline_axis(engine::timeline_segments(
      std::vector{video_slice("a", 0, 10000, 0.5), video_slice("b", 20000, 23000)}));
}

TEST(TimelineAxis, PlacesOutputTimesByTheRecordedLengthOfEachPiece) {
  const TimelineAxis axis = two_pieces();
  struct Case {
    double output_ms, axis_ms;
  };
  for (const Case c : {Case{0, 0}, Case{2500, 5000}, Case{5000, 10000}, Case{6000, 11000}, Case{8000, 13000},
                       Case{8500, 13500}}) {
    EXPECT_EQ(axis_ms_from_output(axis, c.output_ms), c.axis_ms) << c.output_ms;
    EXPECT_EQ(output_ms_from_axis(axis, c.axis_ms), c.output_ms) << c.axis_ms;
  }
  EXPECT_EQ(axis.total_ms, 13000);
  // Before the start the axis runs on unscaled.
  EXPECT_EQ(axis_ms_from_output(axis, -100), -100);
  EXPECT_EQ(output_ms_from_axis(axis, -100), -100);
}

TEST(TimelineAxis, ACardTakesItsOutputLength) {
  const TimelineAxis axis = timeline_axis(engine::timeline_segments(
      std::vector{video_slice("a", 0, 2000, 2), card_slice("c", 7000, 3000), video_slice("b", 9000, 10000)}));
  // The sped-down piece: output 0-4,000 on axis 0-2,000; the card 4,000-7,000
  // on axis 2,000-5,000.
  EXPECT_EQ(axis_ms_from_output(axis, 4000), 2000);
  EXPECT_EQ(axis_ms_from_output(axis, 5500), 3500);
  EXPECT_EQ(axis_ms_from_output(axis, 7500), 5500);
  EXPECT_EQ(output_ms_from_axis(axis, 3500), 5500);
  EXPECT_EQ(axis.total_ms, 6000);
}

TEST(TimelineAxis, RoundTripsInsideEveryPieceAndIsTheIdentityWithoutPieces) {
  const TimelineAxis axis = two_pieces();
  for (double t = 0; t < 8000; t += 37.5) EXPECT_DOUBLE_EQ(output_ms_from_axis(axis, axis_ms_from_output(axis, t)), t);
  const TimelineAxis none = timeline_axis({});
  for (double t : {-5.0, 0.0, 1234.5}) {
    EXPECT_EQ(axis_ms_from_output(none, t), t);
    EXPECT_EQ(output_ms_from_axis(none, t), t);
  }
  EXPECT_EQ(axis_content_ms(none), 1);
}

TEST(TimelineAxis, PixelsFollowTheScaleBothWays) {
  const TimelineScale scale{.origin_x = 100, .px_per_second = 50, .scroll_x = 0};
  EXPECT_EQ(axis_x(scale, 2000), 212);
  EXPECT_EQ(axis_ms_at_x(scale, 212), 2000);
  const TimelineScale scrolled{.origin_x = 100, .px_per_second = 50, .scroll_x = 30};
  EXPECT_EQ(axis_x(scrolled, 2000), 182);
  EXPECT_EQ(axis_ms_at_x(scrolled, 182), 2000);
  // Output 2,500 lies at axis 5,000 on the double-speed piece.
  const auto [x, zero_x] = timeline_time_to_x(scale, two_pieces(), 2500);
  EXPECT_EQ(x, 362);
  EXPECT_EQ(zero_x, 112);
  EXPECT_EQ(timeline_time_at_x(scale, two_pieces(), 362), 2500);
  EXPECT_EQ(timeline_content_width(scale, two_pieces()), 13 * 50 + 24);
}

TEST(TimelineAxis, BisectionEqualsTheWalkBitForBitOnAnHourOfPieces) {
  const engine::SegmentList segments =
      engine::timeline_segments(kr::test::one_hour_project().scenes.front().slices);
  const TimelineAxis axis = timeline_axis(segments);
  ASSERT_EQ(axis.pieces.size(), 300u);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> output(-1000, segments.output_length_ms() + 1000);
  std::uniform_real_distribution<double> along(-1000, axis.total_ms + 1000);
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (int i = 0; i < 10000; ++i) {
    const double t = output(random);
    ASSERT_EQ(bits(axis_ms_from_output(axis, t)), bits(testing::walked_axis_ms_from_output(segments, t))) << t;
    const double a = along(random);
    ASSERT_EQ(bits(output_ms_from_axis(axis, a)), bits(testing::walked_output_ms_from_axis(segments, a))) << a;
  }
  // Every boundary too, where the two could pick different pieces.
  for (const engine::Segment& s : segments) {
    for (double t : {s.output_start_ms, s.output_end_ms}) {
      ASSERT_EQ(bits(axis_ms_from_output(axis, t)), bits(testing::walked_axis_ms_from_output(segments, t)));
    }
  }
  for (double a : axis.axis_ends_ms) {
    ASSERT_EQ(bits(output_ms_from_axis(axis, a)), bits(testing::walked_output_ms_from_axis(segments, a)));
  }
}

}  // namespace
}  // namespace kr::app
