#pragma once
// What the joining of two recordings (recording/join_recordings.hpp)
// reports about the joined recording: the target package's own recording
// followed by the appended one. Merging the appended project's edits
// (project/merge/merge_recording.hpp) reads it to move those edits in time.
//
// All times are milliseconds of source time of the joined recording.

#include <optional>
#include <utility>
#include <vector>

namespace kr::project {

struct JoinResult {
  // Present when the appended recording has a microphone: where in the
  // joined microphone track its audio begins.
  std::optional<double> microphone_offset_ms;
  // Source ranges (start, end) in which the joined camera shows black,
  // because that part came from a recording without a camera; may be empty.
  std::vector<std::pair<double, double>> no_camera_ranges;
  // Where the appended recording begins: the length of the target's own
  // screen video.
  double append_offset_ms = 0;
  // The length of the appended recording's screen video.
  double appended_duration_ms = 0;
  // Added to a Unix time of the appended recording (such as the dates of its
  // markers), places it on the joined recording's clock, after the target's
  // own recording.
  double marker_date_shift_ms = 0;
  bool has_microphone = false;    // the joined recording has a microphone track
  bool has_system_audio = false;  // ... and a system sound track
  // The joined recording lays the two recordings out as parts of a common
  // canvas (`krParts`), so the target's crop no longer fits.
  bool frame_replanned = false;

  friend bool operator==(const JoinResult&, const JoinResult&) = default;
};

}  // namespace kr::project
