#include "engine/timeline.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"

namespace kr::engine {
namespace {

using project::Slice;
using testing::card_slice;
using testing::video_slice;
using testing::with_transition;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A 3000 ms card held at source 0, then source 0-10000 at half speed.
std::vector<Slice> card_then_slow() {
  return {card_slice("card", 0, 3000), video_slice("video", 0, 10000, 0.5)};
}

// Source 0-2000 and 5000-7000, both at scale 1: a cut from 2000 to 5000.
std::vector<Slice> with_cut() { return {video_slice("a", 0, 2000), video_slice("b", 5000, 7000)}; }

TEST(TimelineSegments, LaysSlicesEndToEnd) {
  const SegmentList list = timeline_segments(card_then_slow());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].slice_index, 0u);
  EXPECT_EQ(list[0].output_start_ms, 0);
  EXPECT_EQ(list[0].output_end_ms, 3000);
  EXPECT_EQ(list[0].source_start_ms, 0);
  EXPECT_EQ(list[0].source_end_ms, 0);
  EXPECT_EQ(list[0].time_scale, 1);
  EXPECT_TRUE(list[0].held);
  EXPECT_EQ(list[1].slice_index, 1u);
  EXPECT_EQ(list[1].output_start_ms, 3000);
  EXPECT_EQ(list[1].output_end_ms, 8000);
  EXPECT_EQ(list[1].source_end_ms, 10000);
  EXPECT_EQ(list[1].time_scale, 0.5);
  EXPECT_FALSE(list[1].held);
  EXPECT_EQ(list.output_length_ms(), 8000);
  EXPECT_EQ(timeline_segments({}).output_length_ms(), 0);
}

TEST(TimelineSegments, LengthsOfOddSlices) {
  struct Case {
    Slice slice;
    double length;
    double time_scale;
  };
  Slice card_scale = card_slice("c", 100, 700);
  card_scale.timeScale = 3;
  card_scale.sourceEndMs = 9000;
  const Case cases[] = {
      {video_slice("zero", 0, 1000, 0), 1000, 1},
      {video_slice("negative", 0, 1000, -2), 1000, 1},
      {video_slice("nan scale", 0, 1000, kNaN), 1000, 1},
      {video_slice("reversed", 1000, 400, 2), 0, 2},
      {video_slice("nan end", 0, kNaN), 0, 1},
      {video_slice("infinite scale, no range", 5, 5, kInf), 0, kInf},
      {card_slice("negative card", 0, -50), 0, 1},
      {card_slice("nan card", 0, kNaN), 0, 1},
      {card_scale, 700, 1},
  };
  for (const Case& c : cases) {
    // Each slice follows a 100 ms one, so its segment starts at 100.
    const SegmentList list = timeline_segments(std::vector{video_slice("lead", 0, 100), c.slice});
    EXPECT_EQ(list[1].output_start_ms, 100) << c.slice.id;
    EXPECT_EQ(list[1].length_ms(), c.length) << c.slice.id;
    EXPECT_EQ(list[1].time_scale, c.time_scale) << c.slice.id;
  }
  // A card is held at its anchor whatever its stored end.
  const SegmentList held = timeline_segments(std::vector{card_scale});
  EXPECT_EQ(held[0].source_start_ms, 100);
  EXPECT_EQ(held[0].source_end_ms, 100);
  // A reversed range keeps its stored ends.
  const SegmentList reversed = timeline_segments(std::vector{video_slice("r", 1000, 400)});
  EXPECT_EQ(reversed[0].source_end_ms, 400);
}

TEST(TimelineMapping, OutputToSource) {
  struct Case {
    std::vector<Slice> slices;
    double output_ms;
    std::size_t index;
    double source_ms;
  };
  // A zero-length slice between two others, and one at the end.
  const std::vector<Slice> empties = {video_slice("a", 0, 1000), video_slice("empty", 300, 300),
                                      video_slice("b", 4000, 5000), video_slice("end", 9, 9)};
  const std::vector<Slice> leading_empty = {video_slice("empty", 50, 50), video_slice("a", 100, 600)};
  const std::vector<Slice> ends_on_card = {video_slice("a", 0, 1000), card_slice("outro", 1000, 2000)};
  const Case cases[] = {
      {card_then_slow(), 1000, 0, 0},
      {card_then_slow(), 5500, 1, 5000},
      {card_then_slow(), 3000, 1, 0},       // the boundary belongs to the later segment
      {card_then_slow(), 2999.9, 0, 0},
      {card_then_slow(), 8000, 1, 10000},   // the end
      {card_then_slow(), 1e9, 1, 10000},    // past the end
      {card_then_slow(), -500, 0, 0},       // negative: the card
      {with_cut(), 2000, 1, 5000},
      {with_cut(), 1999, 0, 1999},
      {with_cut(), -1, 0, 0},
      {with_cut(), 4000, 1, 7000},
      {with_cut(), kNaN, 0, 0},  // the segment at 0; the time into it stays NaN
      {empties, 1000, 2, 4000},  // the empty segment is skipped
      {empties, 2000, 3, 9},     // an empty last segment takes everything past the end
      {leading_empty, -10, 1, 100},  // negative: the first segment with a length
      {leading_empty, 0, 1, 100},
      {ends_on_card, 5000, 1, 1000},  // past the end of a card: its held time
  };
  for (const Case& c : cases) {
    const SegmentList list = timeline_segments(c.slices);
    const auto index = segment_index_at(list, c.output_ms);
    ASSERT_TRUE(index) << c.output_ms;
    EXPECT_EQ(*index, c.index) << c.output_ms;
    const auto source = timeline_source_time(list, c.output_ms);
    ASSERT_TRUE(source) << c.output_ms;
    if (std::isnan(c.output_ms)) {
      EXPECT_TRUE(std::isnan(*source));
    } else {
      EXPECT_DOUBLE_EQ(*source, c.source_ms) << c.output_ms;
    }
  }
  const SegmentList none = timeline_segments({});
  EXPECT_FALSE(segment_index_at(none, 0));
  EXPECT_FALSE(timeline_source_time(none, 0));
}

TEST(TimelineMapping, SourceToOutput) {
  struct Case {
    std::vector<Slice> slices;
    double source_ms;
    std::optional<double> output_ms;
  };
  // The same recording range shown twice: the earlier slice wins.
  const std::vector<Slice> repeated = {video_slice("late", 3000, 4000), video_slice("early", 0, 5000),
                                       video_slice("again", 3500, 3600, 2)};
  const Case cases[] = {
      {card_then_slow(), 5000, 5500},
      {card_then_slow(), 0, 3000},  // the card is held at 0 but never matches
      {card_then_slow(), 10000, std::nullopt},
      {with_cut(), 1999.5, 1999.5},
      {with_cut(), 2000, std::nullopt},  // cut
      {with_cut(), 3000, std::nullopt},
      {with_cut(), 5000, 2000},
      {with_cut(), 7000, std::nullopt},  // end of the last kept range
      {with_cut(), -1, std::nullopt},
      {with_cut(), kNaN, std::nullopt},
      {repeated, 3500, 500},
      {repeated, 2999, 3999},
      {repeated, 4000, 5000},
  };
  for (const Case& c : cases) {
    const auto output = timeline_output_time(timeline_segments(c.slices), c.source_ms);
    EXPECT_EQ(output, c.output_ms) << c.source_ms;
  }
  EXPECT_FALSE(timeline_output_time(timeline_segments({}), 0));
}

// The source index must give exactly what a walk over the list in order
// gives, however the slices overlap, repeat or run backwards.
TEST(TimelineMapping, SourceIndexAgreesWithFirstMatch) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> time(0, 60);
  std::uniform_int_distribution<int> kind(0, 9);
  for (int round = 0; round < 200; ++round) {
    std::vector<Slice> slices;
    const int count = 1 + round % 12;
    for (int i = 0; i < count; ++i) {
      const double a = time(random) * 50.0;
      const double b = time(random) * 50.0;
      const int k = kind(random);
      if (k == 0) {
        slices.push_back(card_slice("c", a, b));
      } else {
        slices.push_back(video_slice("v", a, k == 1 ? a : b, k < 5 ? 1 : 0.25 * k));
      }
    }
    const SegmentList list = timeline_segments(slices);
    for (double source = -50; source <= 3100; source += 12.5) {
      std::optional<double> expected;
      std::size_t expected_segment = 0;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Segment& segment = list[i];
        if (!segment.held && segment.source_start_ms <= source && source < segment.source_end_ms) {
          expected = segment.output_start_ms + (source - segment.source_start_ms) * segment.time_scale;
          expected_segment = i;
          break;
        }
      }
      ASSERT_EQ(timeline_output_time(list, source), expected) << "round " << round << " at " << source;
      const auto placement = timeline_output_placement(list, source);
      ASSERT_EQ(placement.has_value(), expected.has_value());
      if (placement) {
        ASSERT_EQ(placement->segment_index, expected_segment) << "round " << round << " at " << source;
      }
    }
  }
}

TEST(TimelineMapping, CardAtTime) {
  const std::vector<Slice> slices = card_then_slow();
  project::Scene scene;
  scene.slices = slices;
  const SegmentList list = timeline_segments(slices);
  const TimeAnchor on_card = card_at_time(scene, list, 1000);
  EXPECT_EQ(on_card.source_ms, 0);
  EXPECT_EQ(on_card.card, "card");
  const TimeAnchor on_video = card_at_time(scene, list, 5500);
  EXPECT_EQ(on_video.source_ms, 5000);
  EXPECT_FALSE(on_video.card);

  // Segments of a longer list than the scene holds: the card has no slice.
  project::Scene shorter;
  const SegmentList stale = timeline_segments(std::vector{card_slice("gone", 40, 100)});
  const TimeAnchor orphan = card_at_time(shorter, stale, 50);
  EXPECT_EQ(orphan.source_ms, 40);
  EXPECT_FALSE(orphan.card);

  const TimeAnchor empty = card_at_time(shorter, timeline_segments({}), 1234);
  EXPECT_EQ(empty.source_ms, 0);
  EXPECT_FALSE(empty.card);
}

TEST(TimelineClips, StartAndLength) {
  const SegmentList list = timeline_segments(with_cut());
  project::Clip clip;
  clip.outputStartMs = 1234;
  EXPECT_EQ(clip_output_start(clip, list), 1234);
  EXPECT_EQ(clip_output_start(clip, timeline_segments({})), 1234);
  const std::pair<double, std::optional<double>> links[] = {
      {5500, 2500}, {1000, 1000}, {3000, std::nullopt}, {7000, std::nullopt}};
  for (const auto& [source_ms, output_ms] : links) {
    clip.link = project::Link{source_ms};
    EXPECT_EQ(clip_output_start(clip, list), output_ms) << source_ms;
  }
  EXPECT_FALSE(clip_output_start(clip, timeline_segments({})));

  struct Case {
    double source_start, source_end, speed, length;
  };
  const Case cases[] = {{0, 1000, 1, 1000}, {500, 1500, 2, 500},  {0, 1000, 0, 100000},
                        {0, 1000, kNaN, 100000}, {1000, 0, 1, 0}, {0, kNaN, 1, 0}};
  for (const Case& c : cases) {
    project::Clip timed;
    timed.sourceStartMs = c.source_start;
    timed.sourceEndMs = c.source_end;
    timed.speed = c.speed;
    EXPECT_EQ(clip_output_length(timed), c.length) << c.source_end << " at " << c.speed;
  }
}

TEST(TimelineTransitions, RunOverTheStartOfTheSliceAfterTheCut) {
  struct Case {
    double duration;     // of the transition into the second slice
    double second_end;   // source end of the second slice (it starts at 5000)
    double output_ms;
    std::optional<float> progress;
  };
  const Case cases[] = {
      {500, 7000, 2250, 0.5f},
      {500, 7000, 2000, 0.0f},
      {500, 7000, 2500, std::nullopt},
      {500, 7000, 1999, std::nullopt},  // still in the first slice, which has none
      {5000, 7000, 3999, 0.9995f},      // clamped to 2000
      {5000, 7000, 4000, std::nullopt},
      {0, 7000, 2000.5, 0.5f},          // at least 1 ms
      {-20, 7000, 2001, std::nullopt},
      {500, 5300, 2150, 0.5f},          // a 300 ms segment: runs for 300 ms
      {500, 5300, 2299.99, 0.99996667f},
      {500, 5300, 9000, std::nullopt},  // past the end
      {kNaN, 7000, 2000, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<Slice> slices = {video_slice("a", 0, 2000),
                                 with_transition(video_slice("b", 5000, c.second_end), "fade-black",
                                                 c.duration)};
    const auto active = transition_at(slices, timeline_segments(slices), c.output_ms);
    ASSERT_EQ(active.has_value(), c.progress.has_value()) << c.duration << " at " << c.output_ms;
    if (!active) continue;
    EXPECT_EQ(active->kind, "fade-black");
    EXPECT_EQ(active->slice_index, 1u);
    EXPECT_FLOAT_EQ(active->progress, *c.progress) << c.duration << " at " << c.output_ms;
  }

  // Progress stays below 1 where the float would round up to it.
  const std::vector<Slice> long_one = {with_transition(video_slice("a", 0, 10000), "blur", 2000)};
  const auto nearly = transition_at(long_one, timeline_segments(long_one), 1999.99999999);
  ASSERT_TRUE(nearly);
  EXPECT_LT(nearly->progress, 1.0f);

  // Nothing without slices, or when the segment's slice is not in the list.
  EXPECT_FALSE(transition_at({}, timeline_segments({}), 0));
  EXPECT_FALSE(transition_at({}, timeline_segments(long_one), 10));
}

TEST(AspectRatio, ParsesWidthOverHeight) {
  struct Case {
    const char* text;
    std::optional<double> ratio;
  };
  const Case cases[] = {
      {"16:9", 16.0 / 9}, {" 4 / 3 ", 4.0 / 3}, {"21/9", 21.0 / 9},
      {"\u00a01.5\u2003:\t1", 1.5}, {"+2:1", 2.0}, {"1e1:5", 2.0}, {"3/2:1", std::nullopt},
      {"auto", std::nullopt}, {"16:0", std::nullopt}, {"0:9", std::nullopt},
      {"-4:3", std::nullopt}, {"4:3:2", std::nullopt}, {"16", std::nullopt},
      {"inf:1", std::nullopt}, {"nan:1", std::nullopt}, {"1e999:1", std::nullopt},
      {"4 3:1", std::nullopt}, {":", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto ratio = parse_aspect_ratio(c.text);
    ASSERT_EQ(ratio.has_value(), c.ratio.has_value()) << c.text;
    if (ratio) {
      EXPECT_DOUBLE_EQ(*ratio, *c.ratio) << c.text;
    }
  }
}

}  // namespace
}  // namespace kr::engine
