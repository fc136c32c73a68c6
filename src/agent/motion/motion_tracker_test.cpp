#include "agent/motion/motion_tracker.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::agent {
namespace {

constexpr std::size_t kWidth = 640;
constexpr std::size_t kHeight = 360;

using Frame = std::vector<std::uint8_t>;

Frame grey(std::uint8_t value = 100, std::size_t width = kWidth, std::size_t height = kHeight) {
  return Frame(width * height, value);
}

// `frame` with the pixels of the block at (x, y), w x h, raised by `by`.
Frame with_block(Frame frame, std::size_t x, std::size_t y, std::size_t w, std::size_t h, int by = 40) {
  for (std::size_t row = y; row < y + h; ++row)
    for (std::size_t column = x; column < x + w; ++column) {
      std::uint8_t& pixel = frame[row * kWidth + column];
      pixel = static_cast<std::uint8_t>(pixel + by);
    }
  return frame;
}

// `frame` with `count` pixels raised by 40, filling rows of `w` pixels from
// (x, y): 26 in rows of 6 make a 6 x 5 block.
Frame with_pixels(Frame frame, std::size_t count, std::size_t x, std::size_t y, std::size_t w) {
  for (std::size_t i = 0; i < count; ++i) frame[(y + i / w) * kWidth + x + i % w] += 40;
  return frame;
}

TEST(CompareMotionFrames, GivesTheLevelOfEachKindOfChange) {
  // 26 pixels spread from the top-left to the bottom-right corner.
  Frame spread = grey();
  for (std::size_t i = 0; i < 26; ++i) spread[(i * (kHeight - 1) / 25) * kWidth + i * (kWidth - 1) / 25] += 40;
  struct Case {
    std::string name;
    Frame earlier;
    Frame later;
    MotionLevel expected;
  };
  const std::vector<Case> cases = {
      {"identical frames", grey(), grey(), MotionLevel::Still},
      {"two empty frames", {}, {}, MotionLevel::Still},
      {"a difference of 14 does not count", grey(100), grey(114), MotionLevel::Still},
      {"a difference of 15 counts, here over the whole frame", grey(100), grey(115), MotionLevel::Large},
      {"a darker frame counts alike", grey(115), grey(100), MotionLevel::Large},
      {"25 changed pixels are still", grey(), with_pixels(grey(), 25, 100, 100, 5), MotionLevel::Still},
      {"26 pixels in a 6 x 5 block are small", grey(), with_pixels(grey(), 26, 100, 100, 6), MotionLevel::Small},
      {"26 pixels spread corner to corner are large", grey(), spread, MotionLevel::Large},
      {"a shorter later frame is compared over its length", grey(), Frame(kWidth * 10, 200), MotionLevel::Small},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_motion_frames(c.earlier, c.later, kWidth), c.expected) << c.name;
  }
}

TEST(CompareMotionFrames, TheBoundingBoxDecidesBetweenSmallAndLarge) {
  // 30 changed pixels (moving), two of them at opposite corners of a box of
  // 220 x 125 = 27,500 pixels (11.9% of 230,400), then of 221 x 126 (12.1%).
  const auto two_corners = [](std::size_t w, std::size_t h) {
    Frame frame = with_pixels(grey(), 28, 10, 10, 7);
    frame[0] += 40;
    frame[(h - 1) * kWidth + (w - 1)] += 40;
    return frame;
  };
  EXPECT_EQ(compare_motion_frames(grey(), two_corners(220, 125), kWidth), MotionLevel::Small);
  EXPECT_EQ(compare_motion_frames(grey(), two_corners(221, 126), kWidth), MotionLevel::Large);
}

TEST(CompareMotionFrames, CountsRowsInTheEarlierFrame) {
  // The earlier frame has one row of 640 (a remainder of 5 left out), so the
  // 100 changed pixels of the first row cover 100 / 640 of it: large.
  Frame earlier(kWidth + 5, 0);
  Frame later(kWidth * 6, 0);
  for (std::size_t i = 0; i < 100; ++i) later[i] = 50;
  EXPECT_EQ(compare_motion_frames(earlier, later, kWidth), MotionLevel::Large);
  // Against an earlier frame of six rows the same change is small.
  EXPECT_EQ(compare_motion_frames(Frame(kWidth * 6, 0), later, kWidth), MotionLevel::Small);
}

// The sections a tracker gives for frames with these comparisons: "s" still,
// "m" small, "L" large, one letter per comparison (frames two apart).
std::vector<MotionSection> measure(std::string_view levels) {
  // Frames alternate between two states so that a comparison sees whatever
  // its letter asks for: frame k+2 against frame k.
  MotionTracker tracker(kWidth);
  std::vector<Frame> frames = {grey(), grey()};
  for (char level : levels) {
    const Frame& base = frames[frames.size() - 2];
    Frame next = base;
    if (level == 'm') next = with_block(base, 300, 200, 8, 8);
    if (level == 'L') next = with_block(base, 0, 0, kWidth, kHeight, 20);
    frames.push_back(next);
  }
  for (Frame& frame : frames) tracker.push_frame(std::move(frame));
  return tracker.finish();
}

TEST(MotionTracker, BuildsAndMergesSections) {
  using L = MotionLevel;
  struct Case {
    std::string name;
    std::string levels;
    std::vector<MotionSection> expected;
  };
  const std::vector<Case> cases = {
      {"three frames give one section to 1250 ms", "s", {{0, 1250, L::Still}}},
      {"the worked example folds the short small part away", "ssmsssss", {{0, 4750, L::Still}}},
      {"a long enough change stays", "ssmmsss", {{0, 1250, L::Still}, {1250, 2250, L::Small}, {2250, 4250, L::Still}}},
      {"a short first part goes into the next", "mLLL", {{0, 2750, L::Large}}},
      {"short parts between two of one level join them", "ssLLsmLL",
       {{0, 1250, L::Still}, {1250, 4750, L::Large}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(measure(c.levels), c.expected) << c.name;
  }
}

TEST(MotionTracker, FewerThanThreeFramesGiveNoSections) {
  for (std::size_t frames = 0; frames < 3; ++frames) {
    MotionTracker tracker(kWidth);
    for (std::size_t i = 0; i < frames; ++i) tracker.push_frame(grey());
    EXPECT_TRUE(tracker.finish().empty()) << frames;
  }
}

TEST(MergeMotionSections, KeepsASingleShortSection) {
  const std::vector<MotionSection> one = {{0, 400, MotionLevel::Small}};
  EXPECT_EQ(merge_motion_sections(one), one);
  EXPECT_TRUE(merge_motion_sections({}).empty());
}

}  // namespace
}  // namespace kr::agent
