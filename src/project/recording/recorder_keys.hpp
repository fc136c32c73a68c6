#pragma once
// The program's own keys in a recorder's `configuration`: the window bounds
// moves, the parts of a joined recording, the appended stretches and the crop
// rectangle. None of the readers fails: an absent key, or a value of the wrong
// shape anywhere in it, gives the empty result, so that a recording without
// the keys (or from another recorder) reads as a plain recording.

#include <optional>
#include <vector>

#include "project/config/values.hpp"
#include "project/recording/recorder.hpp"

namespace kr::project {

// From `time_ms` of the recording on, the recorded area's origin is (x, y).
struct BoundsMove {
  double time_ms = 0;
  double x = 0;
  double y = 0;
  friend bool operator==(const BoundsMove&, const BoundsMove&) = default;
};

// A part of a recording joined from several: where it starts and the
// rectangle it fills, in fractions of the frame.
struct Part {
  double startMs = 0;
  Rect rect01;
  friend bool operator==(const Part&, const Part&) = default;
};

// A stretch of the recording appended after it was first made, in
// milliseconds of the recording's time.
struct AppendedRange {
  double start_ms = 0;
  double length_ms = 0;
  double end_ms() const { return start_ms + length_ms; }
  friend bool operator==(const AppendedRange&, const AppendedRange&) = default;
};

// `krBoundsMoves`: [[time, x, y], ...], sorted by time (stably).
std::vector<BoundsMove> recording_bounds_moves(const Recorder& recorder);
// `krParts`: parts as {"startMs", "rect01"} objects or [startMs, rect01]
// arrays, sorted by start (stably).
std::vector<Part> recording_parts(const Recorder& recorder);
// `krAppended`: [[start, length], ...] in file order.
std::vector<AppendedRange> recording_appended_ranges(const Recorder& recorder);
// `cropRect`: the crop of the screen video in pixels; none means the whole frame.
std::optional<Rect> recording_crop_rect(const Recorder& recorder);

}  // namespace kr::project
