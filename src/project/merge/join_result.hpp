#pragma once
// What the joining of two recordings reports about the joined recording: the
// target package's own recording followed by the appended one. Merging the
// appended project's edits (project/merge/merge_recording.hpp) reads it to
// move those edits in time.
//
// All times are milliseconds of source time of the joined recording.

#include <optional>
#include <utility>
#include <vector>

namespace kr::project {

struct JoinResult {
  // Present when the joined recording has a microphone track: where in that
  // track the appended recording's microphone audio begins.
  std::optional<double> microphone_offset_ms;
  // Source ranges (start, end) without camera picture, because that part came
  // from a recording without a camera; may be empty.
  std::vector<std::pair<double, double>> no_camera_ranges;
  // Where the appended recording begins: the length of the target's own
  // recording.
  double append_offset_ms = 0;
  // The length of the appended recording.
  double appended_duration_ms = 0;
  // Added to the dates of the appended recording's markers, so that they
  // follow the target's own recording in wall-clock time.
  double marker_date_shift_ms = 0;
  bool has_microphone = false;
  bool has_system_audio = false;
  // The joined recording lays the two recordings out as parts of a common
  // canvas, so the target's crop no longer fits.
  bool frame_replanned = false;
};

}  // namespace kr::project
