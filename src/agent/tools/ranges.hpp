#pragma once
// Timeline range checks shared by the tools that place zooms, masks and
// camera layouts.
//
// The model places items in timeline (output) milliseconds while the project
// stores them in source milliseconds (time in the recording), and no two
// items of one kind may overlap. These routines turn a timeline range into a
// source range with the messages the model gets, refuse a new or moved range
// that is too short or overlaps another item of its kind (naming that item
// and where it shows), and map a source range back to the timeline. They are
// pure functions of their arguments and change nothing.
//
// Time texts in messages are clock texts (clock_text.hpp), such as 1:05.3.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/text_result.hpp"
#include "engine/timeline.hpp"
#include "project/document/scene.hpp"
#include "project/document/slice.hpp"

namespace kr::agent {

// One existing item of a kind, for the overlap check (source ms).
struct ItemRange {
  std::string id;
  double start_ms = 0;
  double end_ms = 0;
};

// A range of source time (ms).
struct SourceRange {
  double start_ms = 0;
  double end_ms = 0;
};

// A range of output time (timeline ms).
struct OutputRange {
  double start_ms = 0;
  double end_ms = 0;
};

// The source range behind the timeline range `start_ms`..`end_ms`, both first
// clamped into 0..duration (the last segment's output end):
// - less than 1 ms left: "the range 1:00.0–1:00.0 is empty or outside the
//   video (1:00.0 long)" with the clamped times (U+2013, no spaces);
// - no segments: "start is outside the video";
// - otherwise the source time at the start, and as end the source time half
//   a millisecond before the end (so that an end exactly on a cut stays in
//   the segment that ends there) plus 0.5, never less than 1 ms after the
//   source start.
TextResult<SourceRange> check_timeline_range(const engine::SegmentList& segments,
                                             double start_ms, double end_ms);

// The shortest range a zoom, mask or camera layout may cover (source ms).
inline constexpr double kShortestItemRangeMs = 500;

// The first entry of `existing`, in list order and other than the one whose
// id is `moving_id`, that overlaps `start_ms`..`end_ms` (entry end > start and
// end > entry start: touching ends do not overlap); null when none does.
const ItemRange* find_overlapping_range(std::span<const ItemRange> existing, double start_ms,
                                        double end_ms,
                                        std::optional<std::string_view> moving_id = std::nullopt);

// Whether an item of `kind` ("zoom", "mask", "camera layout") may cover the
// source range `start_ms`..`end_ms` beside the `existing` ones, leaving out
// the entry whose id is `moving_id` (the item being moved; exact text).
// Refuses a range under 500 ms ("a zoom must be at least 0.5 s long"), then
// the first entry in list order that overlaps it (touching ends do not):
//   this overlaps zoom abc (0:02.0 – 0:04.0); zooms cannot overlap, so change
//   or remove that one first
// where the times are the entry's visible part on the first scene's timeline
// (source_range_to_output), and left out when none of it shows or there is no
// scene.
TextResult<void> check_new_range_overlap(std::span<const project::Scene> scenes,
                                         std::span<const ItemRange> existing,
                                         std::string_view kind, double start_ms, double end_ms,
                                         std::optional<std::string_view> moving_id = std::nullopt);

// The first scene's zooms, masks or camera layouts as ItemRanges (id and
// source times as stored, disabled ones included), in the scene's order; a
// copy that later edits do not change. Empty without a scene.
std::vector<ItemRange> collect_zoom_ranges(std::span<const project::Scene> scenes);
std::vector<ItemRange> collect_mask_ranges(std::span<const project::Scene> scenes);
std::vector<ItemRange> collect_layout_ranges(std::span<const project::Scene> scenes);

// Where the source range `start_ms`..`end_ms` shows on the timeline: over
// every segment whose source range it overlaps by more than nothing (cards
// and touching ends do not count), from the smallest mapped start to the
// largest mapped end; a range spanning a cut becomes one range from its first
// visible moment to its last. None when no part shows.
std::optional<OutputRange> source_range_to_output(const engine::SegmentList& segments,
                                                  double start_ms, double end_ms);

// source_range_to_output for many ranges over one timeline: the segments that
// play some source time, sorted by their source start, so that a look-up
// visits only those that may overlap instead of every segment. Answers
// exactly what source_range_to_output answers. Holds a copy of what it needs;
// the list may go away.
class SourceRangeIndex {
 public:
  explicit SourceRangeIndex(const engine::SegmentList& segments);

  std::optional<OutputRange> find(double start_ms, double end_ms) const;

 private:
  struct Entry {
    double source_start_ms = 0;
    double source_end_ms = 0;
    double output_start_ms = 0;
    double time_scale = 1;
    // The largest source end of this entry and every one before it.
    double reach_ms = 0;
  };
  std::vector<Entry> entries_;
};

// The first scene's slice list, for editing, or "the project has no scene".
TextResult<std::vector<project::Slice>*> first_scene_slices(std::vector<project::Scene>& scenes);

}  // namespace kr::agent
