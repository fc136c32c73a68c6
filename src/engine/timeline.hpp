#pragma once
// The output timeline of a scene and the mapping between output time (time in
// the edited video) and source time (time in the recording).
//
// A scene's slices lay the edited video out as a row of pieces: a video slice
// plays a range of the recording at its own speed; a card slice shows a title
// card for a fixed time while the recording stands still. `timeline_segments`
// turns the slice list into a SegmentList, one Segment per slice laid end to
// end from output time 0, and every placement on the output timeline goes
// through the look-ups below. The editor rebuilds its list after each edit.
//
// Everything here is a pure function of its arguments. Times are milliseconds.
// What cannot be answered is an absent value, never an error.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/document/scene.hpp"
#include "project/document/slice.hpp"
#include "project/timeline/clip.hpp"

namespace kr::engine {

// One piece of the output timeline, made from one slice.
struct Segment {
  std::size_t slice_index = 0;  // index of the slice in the slice list
  double output_start_ms = 0;
  double output_end_ms = 0;     // never below output_start_ms
  double source_start_ms = 0;   // source time shown at output_start_ms
  // Source time at the end of the piece, as the slice stores it (it may lie
  // below the start, the piece then has no length); equal to the start for a
  // card.
  double source_end_ms = 0;
  double time_scale = 1;        // output ms per source ms, always above 0
  bool held = false;            // a card: the recording stands still at source_start_ms

  double length_ms() const { return output_end_ms - output_start_ms; }
};

// Where a source time is shown: the output time and the segment that shows
// it.
struct OutputPlacement {
  double output_ms = 0;
  std::size_t segment_index = 0;
};

// The segments of one slice list: exactly one per slice, in slice order,
// zero-length ones included. The first starts at output time 0 and each
// further one where the one before it ended, so starts and ends never
// decrease. Besides the list it holds an index of the played source ranges,
// so that both directions of the mapping are bisections.
//
// Only `timeline_segments` builds one; a default-constructed list is the list
// of no slices. Cheap to move, a copy copies the index.
class SegmentList {
 public:
  SegmentList() = default;

  const std::vector<Segment>& segments() const { return segments_; }
  std::size_t size() const { return segments_.size(); }
  bool empty() const { return segments_.empty(); }
  const Segment& operator[](std::size_t i) const { return segments_[i]; }
  std::vector<Segment>::const_iterator begin() const { return segments_.begin(); }
  std::vector<Segment>::const_iterator end() const { return segments_.end(); }

  // The length of the edited video: the last segment's end, 0 without slices.
  double output_length_ms() const;

 private:
  friend SegmentList timeline_segments(std::span<const project::Slice> slices);
  friend std::optional<OutputPlacement> timeline_output_placement(const SegmentList& segments,
                                                                  double source_ms);

  void build_source_index();

  std::vector<Segment> segments_;
  // The distinct ends of every played source range, ascending. The source
  // times from source_points_[j] up to (not including) source_points_[j + 1]
  // are shown first by segment source_owner_[j] (kNoSegment: by none).
  std::vector<double> source_points_;
  std::vector<std::size_t> source_owner_;
};

// The anchor of an output time in the recording; chapters store these two
// values as their `sourceMs` and `card`.
struct TimeAnchor {
  double source_ms = 0;
  std::optional<std::string> card;  // id of the card slice shown at that time
};

// The slice transition running at an output time.
struct ActiveTransition {
  std::string kind;             // the slice's transition kind, as stored
  std::size_t slice_index = 0;  // the slice the transition leads into
  float progress = 0;           // 0 at the cut, always below 1
};

// Builds the segments of `slices`.
// - A video slice plays at its `timeScale`, or at 1 when that is not above 0
//   (NaN included), for timeScale x max(sourceEndMs - sourceStartMs, 0) ms (a
//   difference that is not a number counts as 0).
// - A card slice lasts max(card durationMs, 0) ms (NaN counts as 0), held at
//   its `sourceStartMs` with scale 1; its `timeScale` and `sourceEndMs` play
//   no part.
SegmentList timeline_segments(std::span<const project::Slice> slices);

// The index of the segment that holds `output_ms`: the first one ending after
// max(output_ms, 0) (NaN counts as 0), else the last one. So a boundary
// belongs to the later segment, a zero-length segment is chosen only when it
// is the last, times past the end give the last segment and negative times the
// first one that has a length. Absent only for an empty list.
std::optional<std::size_t> segment_index_at(const SegmentList& segments, double output_ms);

// The source time shown at `output_ms`: in the segment that holds it, its held
// time, or its source start plus the time into it (`output_ms` clamped to the
// segment) divided by its scale. A time past the end gives the last segment's
// source end (or held time); a negative time the first played source start.
// Absent only for an empty list.
std::optional<double> timeline_source_time(const SegmentList& segments, double output_ms);

// The output time at which `source_ms` is shown: the first segment in list
// order whose source range holds it (start included, end not) decides. Absent
// when no segment shows it: the time was cut, or lies exactly at the end of a
// kept range with no segment starting there. Held segments never match.
std::optional<double> timeline_output_time(const SegmentList& segments, double source_ms);

// `timeline_output_time` with the index of the segment that decided it. Code
// that groups by segment takes this index: looking the output time up again
// with `segment_index_at` can give the next segment, since a source time
// just below a segment's source end may round onto that segment's output
// end.
std::optional<OutputPlacement> timeline_output_placement(const SegmentList& segments, double source_ms);

// Where a track clip starts on the output timeline: for a clip with a `link`
// (pinned to the recording) the output time of the link's `sourceMs`, absent
// when that time is not shown; for any other clip its `outputStartMs`.
std::optional<double> clip_output_start(const project::Clip& clip, const SegmentList& segments);

// How long a track clip lasts on the output timeline:
// max(sourceEndMs - sourceStartMs, 0) / max(speed, 0.01), where a value that
// is not a number gives way to the bound; the length that
// project::clip_output_end adds to the start, kept whole so that a time into
// the clip can be compared with it exactly.
double clip_output_length(const project::Clip& clip);

// The recording time at `output_ms` and, when a card is shown there, the
// card slice's id. `segments` must be built from `scene.slices`. For an empty
// list: source time 0 and no card.
TimeAnchor card_at_time(const project::Scene& scene, const SegmentList& segments,
                        double output_ms);

// The transition into the slice whose segment holds `output_ms`, when that
// slice has one and the time lies within its first L ms, where L is the
// transition's `durationMs` clamped to 1..2000 and lowered to the segment's
// length. A transition thus plays over the start of the slice after the cut;
// the video keeps its length. `segments` must be built from `slices`.
std::optional<ActiveTransition> transition_at(std::span<const project::Slice> slices,
                                              const SegmentList& segments, double output_ms);

// Width over height from a text such as "16:9" or " 4 / 3 ": split at the
// first ":", else at the first "/", each side trimmed of Unicode white space
// and read as a finite decimal number. Absent when there is no separator or a
// side is no number above 0.
std::optional<double> parse_aspect_ratio(std::string_view text);

}  // namespace kr::engine
