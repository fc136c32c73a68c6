#pragma once
// The motion measure: where the recording's picture stays still, where a
// few pixels change in one place (typing) and where the changes cover a
// large area (scrolling, switching windows, video), found from small grey
// frames alone.
//
// The caller decodes the video at two frames a second into grey frames of
// one size (one byte of luminance per pixel, rows one after another without
// gaps; the editor's host uses 640 pixels a row) and hands them to a
// MotionTracker in time order; frame k stands for video time k x 500 ms. The
// tracker compares frames one second apart, on either side of each middle
// frame, and keeps at most three frames whatever the length of the video.
//
//   agent::MotionTracker tracker(640);
//   while (auto frame = next_grey_frame()) tracker.push_frame(std::move(*frame));
//   std::vector<agent::MotionSection> sections = tracker.finish();
//
// Nothing here keeps shared state or fails; a tracker belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "agent/motion_section.hpp"

namespace kr::agent {

// The time between two frames of a measurement.
inline constexpr double kMotionFrameIntervalMs = 500;
// A pixel counts as changed when its two grey values differ by this much or
// more.
inline constexpr int kMotionPixelThreshold = 15;
// A comparison whose share of changed pixels is below this is still.
inline constexpr double kMotionStillShare = 0.00011;
// A moving comparison whose changed pixels' bounding box covers a share of
// the frame below this is small, else large.
inline constexpr double kMotionSmallAreaShare = 0.12;
// Sections shorter than this are folded into the one before them.
inline constexpr double kMotionShortestSectionMs = 1000;

// The level of change between two grey frames of `width` pixels a row
// (`width` at least 1). The rows are counted in `earlier` (a remainder left
// out); both frames are walked over the shorter length. Two empty frames, or
// frames without a changed pixel, are still.
MotionLevel compare_motion_frames(std::span<const std::uint8_t> earlier, std::span<const std::uint8_t> later,
                                  std::size_t width);

// Folds the sections of a measurement in time order: a section shorter than
// kMotionShortestSectionMs, or of the level of the section before it, joins
// that one (its end moves, its level stays); then a first section shorter
// than kMotionShortestSectionMs, when another follows, is taken into the
// next, which then starts where the first did. A single section stays as it
// is, whatever its length.
std::vector<MotionSection> merge_motion_sections(const std::vector<MotionSection>& raw);

// One measurement of one video.
class MotionTracker {
 public:
  // For frames of `width` pixels a row (at least 1).
  explicit MotionTracker(std::size_t width);

  // Takes the next frame in time order. From the third frame on, each frame
  // is compared with the one pushed two before it, and that comparison
  // stands for the frame between them and the half interval on either side.
  void push_frame(std::vector<std::uint8_t> frame);

  // Ends the measurement: the sections from 0 to (N - 0.5) x 500 ms for N
  // frames pushed, folded by `merge_motion_sections`; none when fewer than
  // three frames came. Call it once, after the last frame.
  std::vector<MotionSection> finish();

 private:
  std::size_t width_;
  std::deque<std::vector<std::uint8_t>> window_;  // oldest first, at most three
  std::uint64_t comparisons_ = 0;
  std::vector<MotionSection> raw_;
};

}  // namespace kr::agent
