#include "agent/motion/motion_tracker.hpp"

#include <algorithm>
#include <utility>

namespace kr::agent {
namespace {

bool changed(std::uint8_t a, std::uint8_t b) {
  const int difference = int(a) - int(b);
  return difference >= kMotionPixelThreshold || difference <= -kMotionPixelThreshold;
}

// The changed pixels of one stretch of a row: their count, and the first and
// last changed column when the count is not 0.
struct RowChanges {
  std::size_t count = 0;
  std::size_t first = 0;
  std::size_t last = 0;
};

RowChanges row_changes(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
  RowChanges row;
  // Counting first keeps the common case (a still row) one simple loop the
  // compiler can vectorise; the ends are looked for only in rows that moved.
  for (std::size_t i = 0; i < length; ++i) row.count += changed(a[i], b[i]) ? 1 : 0;
  if (row.count == 0) return row;
  while (!changed(a[row.first], b[row.first])) ++row.first;
  row.last = length - 1;
  while (!changed(a[row.last], b[row.last])) --row.last;
  return row;
}

}  // namespace

MotionLevel compare_motion_frames(std::span<const std::uint8_t> earlier, std::span<const std::uint8_t> later,
                                  std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  const std::size_t rows = earlier.size() / width;
  const double total = rows * width == 0 ? 1.0 : double(rows * width);
  const std::size_t length = std::min(earlier.size(), later.size());

  std::size_t count = 0;
  std::size_t min_column = width;
  std::size_t max_column = 0;
  std::size_t min_row = 0;
  std::size_t max_row = 0;
  for (std::size_t start = 0, row = 0; start < length; start += width, ++row) {
    const RowChanges changes = row_changes(earlier.data() + start, later.data() + start,
                                           std::min(width, length - start));
    if (changes.count == 0) continue;
    if (count == 0) min_row = row;
    max_row = row;
    count += changes.count;
    min_column = std::min(min_column, changes.first);
    max_column = std::max(max_column, changes.last);
  }

  if (double(count) / total < kMotionStillShare) return MotionLevel::Still;
  const double box = double(max_column - min_column + 1) * double(max_row - min_row + 1);
  return box / total < kMotionSmallAreaShare ? MotionLevel::Small : MotionLevel::Large;
}

std::vector<MotionSection> merge_motion_sections(const std::vector<MotionSection>& raw) {
  std::vector<MotionSection> merged;
  for (const MotionSection& section : raw) {
    const bool short_one = section.end_ms - section.start_ms < kMotionShortestSectionMs;
    if (!merged.empty() && (short_one || section.level == merged.back().level)) {
      merged.back().end_ms = section.end_ms;
    } else {
      merged.push_back(section);
    }
  }
  if (merged.size() >= 2 && merged.front().end_ms - merged.front().start_ms < kMotionShortestSectionMs) {
    const double start = merged.front().start_ms;
    merged.erase(merged.begin());
    merged.front().start_ms = start;
  }
  return merged;
}

MotionTracker::MotionTracker(std::size_t width) : width_(std::max<std::size_t>(width, 1)) {}

void MotionTracker::push_frame(std::vector<std::uint8_t> frame) {
  window_.push_back(std::move(frame));
  if (window_.size() < 3) return;
  const MotionLevel level = compare_motion_frames(window_.front(), window_.back(), width_);
  window_.pop_front();

  // This comparison stands for the middle frame, at (c + 1) x 500 ms, and
  // covers half an interval on either side of it.
  const double c = double(comparisons_);
  ++comparisons_;
  const double end = (c + 1.5) * kMotionFrameIntervalMs;
  if (!raw_.empty() && raw_.back().level == level) {
    raw_.back().end_ms = end;
    return;
  }
  // The first section starts at 0, every later one where the one before ends.
  const double previous_end = raw_.empty() ? 0.0 : raw_.back().end_ms;
  const double start = std::min(previous_end, std::max(0.0, (c + 0.5) * kMotionFrameIntervalMs));
  raw_.push_back(MotionSection{start, end, level});
}

std::vector<MotionSection> MotionTracker::finish() {
  window_.clear();
  if (!raw_.empty()) raw_.back().end_ms += kMotionFrameIntervalMs;
  std::vector<MotionSection> merged = merge_motion_sections(raw_);
  raw_.clear();
  return merged;
}

}  // namespace kr::agent
