#include "engine/slice_edit.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "core/json/json_writer.hpp"
#include "engine/engine_test_support.hpp"

namespace kr::engine {
namespace {

using project::Slice;
using testing::card_slice;
using testing::video_slice;
using testing::with_transition;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string written(const Slice& slice) { return core::write_json_compact(project::serialize_slice(slice)); }

std::vector<std::string> written(const SliceList& slices) {
  std::vector<std::string> out;
  for (const Slice& slice : slices) out.push_back(written(slice));
  return out;
}

// A slice with everything a copy must keep: volumes, cursor flags, a
// transition and extra keys.
Slice rich_slice(std::string id, double start, double end, double time_scale) {
  Slice slice = with_transition(video_slice(std::move(id), start, end, time_scale), "crossfade", 600);
  slice.volume = 0.5;
  slice.systemAudioVolume = 0.25;
  slice.externalDeviceAudioVolume = 2;
  slice.hideCursor = true;
  slice.disableSmoothMouseMovement = true;
  slice.extra["note"] = "kept";
  slice.extra["n"] = 1;
  return slice;
}

TEST(JoinSlices, JoinsNeighboursWithinOneMillisecond) {
  struct Case {
    double first_end;
    double second_start;
    std::size_t n;
    bool joined;
  };
  const Case cases[] = {
      {5000, 5000.4, 0, true}, {5000, 4999.2, 0, true}, {5000, 5001, 0, false},
      {5000, 4999, 0, false},  {5000, 5000, 1, false},  {5000, 5000, 7, false},
      {5000, kNaN, 0, false},
  };
  for (const Case& c : cases) {
    const SliceList slices = {rich_slice("first", 0, c.first_end, 0.5),
                              rich_slice("second", c.second_start, 9000, 2)};
    SliceList second = slices;
    second[1].extra["only"] = "second";
    const SliceList out = join_slices(second, c.n);
    if (!c.joined) {
      EXPECT_EQ(written(out), written(second)) << c.second_start << " n=" << c.n;
      continue;
    }
    ASSERT_EQ(out.size(), 1u);
    Slice expected = slices[0];
    expected.sourceEndMs = 9000;
    EXPECT_EQ(written(out[0]), written(expected));  // the first keeps all its own values
  }
}

TEST(SplitSlices, SplitsAtTheSourceTimeShown) {
  core::ScopedIdSource ids(core::sequential_id_source());
  const Slice slice = rich_slice("old", 1000, 9000, 0.5);
  const SliceList slices = {card_slice("card", 0, 2000), slice, video_slice("after", 9000, 9500)};
  // The slice starts at output 2000; output 3000 shows source 3000.
  const SliceList out = split_slices_at(slices, 3000);
  ASSERT_EQ(out.size(), 4u);
  Slice left = slice;
  left.sourceEndMs = 3000;
  Slice right = slice;
  right.id = "0123456789";
  right.sourceStartMs = 3000;
  right.krTransition.reset();
  EXPECT_EQ(written(out[0]), written(slices[0]));
  EXPECT_EQ(written(out[1]), written(left));
  EXPECT_EQ(written(out[2]), written(right));
  EXPECT_EQ(written(out[3]), written(slices[2]));
  EXPECT_EQ(written(slices[1]), written(slice));  // the input is untouched

  const SliceList alone = split_slices_at(std::vector{video_slice("s", 1000, 9000, 0.5)}, 1000);
  ASSERT_EQ(alone.size(), 2u);
  EXPECT_EQ(alone[0].id, "s");
  EXPECT_EQ(alone[0].sourceEndMs, 3000);
  EXPECT_EQ(alone[1].sourceStartMs, 3000);
  EXPECT_EQ(alone[1].sourceEndMs, 9000);
  EXPECT_EQ(alone[1].timeScale, 0.5);
}

TEST(SplitSlices, RefusesPointsAtTheEdgesAndCards) {
  const SliceList slices = {video_slice("s", 1000, 9000, 0.5), card_slice("card", 9000, 3000)};
  // The slice covers output 0-4000, the card 4000-7000.
  const double refused[] = {0.4, 0.5, -100, 3999.5, 5000, 8000, 1e9, kNaN};
  for (double output_ms : refused) {
    EXPECT_EQ(written(split_slices_at(slices, output_ms)), written(slices)) << output_ms;
  }
  EXPECT_TRUE(split_slices_at({}, 100).empty());
  EXPECT_EQ(split_slices_at(slices, 0.6).size(), 3u);  // source 1001.2: just inside
}

TEST(SliceEdits, SourceRangeSpeedAndRemoval) {
  const SliceList slices = {rich_slice("a", 0, 1000, 1), rich_slice("b", 2000, 3000, 2)};
  struct RangeCase {
    double start;
    double end;
    double expected_end;
  };
  const RangeCase ranges[] = {{100, 500, 500}, {100, 101.5, 101.5}, {100, 101, 101},
                              {100, 50, 101},  {100, kNaN, 101}};
  for (const RangeCase& c : ranges) {
    const SliceList out = set_slice_source_range(slices, 1, c.start, c.end);
    Slice expected = slices[1];
    expected.sourceStartMs = c.start;
    expected.sourceEndMs = c.expected_end;
    EXPECT_EQ(written(out), (std::vector{written(slices[0]), written(expected)})) << c.end;
  }

  struct SpeedCase {
    double speed;
    double time_scale;
  };
  const SpeedCase speeds[] = {{4, 0.25}, {0.5, 2}, {0, 100}, {-3, 100}, {kNaN, 100}, {0.01, 100}};
  for (const SpeedCase& c : speeds) {
    const SliceList out = set_slice_speed(slices, 0, c.speed);
    Slice expected = slices[0];
    expected.timeScale = c.time_scale;
    EXPECT_EQ(written(out), (std::vector{written(expected), written(slices[1])})) << c.speed;
  }

  EXPECT_EQ(written(remove_slice(slices, 0)), std::vector{written(slices[1])});

  // An index past the end changes nothing.
  for (const SliceList& out : {set_slice_source_range(slices, 2, 0, 10), set_slice_speed(slices, 2, 3),
                               remove_slice(slices, 2), join_slices(slices, 2)}) {
    EXPECT_EQ(written(out), written(slices));
  }
}

}  // namespace
}  // namespace kr::engine
