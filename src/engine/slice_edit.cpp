#include "engine/slice_edit.hpp"

#include <cmath>

#include "core/id.hpp"
#include "engine/timeline.hpp"

namespace kr::engine {

namespace {

SliceList copy_of(std::span<const project::Slice> slices) {
  return SliceList(slices.begin(), slices.end());
}

}  // namespace

SliceList join_slices(std::span<const project::Slice> slices, std::size_t n) {
  SliceList out = copy_of(slices);
  if (n >= out.size() || n + 1 >= out.size()) return out;
  if (!(std::abs(out[n].sourceEndMs - out[n + 1].sourceStartMs) < 1)) return out;
  out[n].sourceEndMs = out[n + 1].sourceEndMs;
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(n) + 1);
  return out;
}

SliceList split_slices_at(std::span<const project::Slice> slices, double output_ms) {
  SliceList out = copy_of(slices);
  const SegmentList segments = timeline_segments(slices);
  const auto index = segment_index_at(segments, output_ms);
  if (!index) return out;
  const Segment& segment = segments[*index];
  const double split =
      segment.held ? segment.source_start_ms
                   : segment.source_start_ms +
                         (output_ms - segment.output_start_ms) / segment.time_scale;
  // Written so that a split point that is not a number splits nothing.
  if (!(split > segment.source_start_ms + 1 && split < segment.source_end_ms - 1)) return out;

  project::Slice& left = out[segment.slice_index];
  project::Slice right = left;
  right.id = core::new_id();
  right.sourceStartMs = split;
  right.krTransition.reset();
  left.sourceEndMs = split;
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(segment.slice_index) + 1, std::move(right));
  return out;
}

SliceList set_slice_source_range(std::span<const project::Slice> slices, std::size_t index,
                                 double start_ms, double end_ms) {
  SliceList out = copy_of(slices);
  if (index >= out.size()) return out;
  out[index].sourceStartMs = start_ms;
  out[index].sourceEndMs = end_ms > start_ms + 1 ? end_ms : start_ms + 1;
  return out;
}

SliceList remove_slice(std::span<const project::Slice> slices, std::size_t index) {
  SliceList out = copy_of(slices);
  if (index < out.size()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(index));
  return out;
}

SliceList set_slice_speed(std::span<const project::Slice> slices, std::size_t index,
                          double speed) {
  SliceList out = copy_of(slices);
  if (index >= out.size()) return out;
  out[index].timeScale = 1 / (speed > 0.01 ? speed : 0.01);
  return out;
}

}  // namespace kr::engine
