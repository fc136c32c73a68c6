#pragma once
// Two decisions about a recording folder: which file a session's output is,
// and whether an extended recording ends in appended material that the
// project no longer uses.

#include <filesystem>
#include <optional>
#include <span>

#include "project/recording/recorder.hpp"
#include "project/recording/recording_metadata.hpp"
#include "project/recording/used_source_ranges.hpp"

namespace kr::project {

// The media file that `session` wrote in `recording_folder`: its
// `outputFilename` when that exists (file or folder), else the same name with
// the extension of its last component replaced by "m3u8", "mp4", "m4a" or
// "mov", the first that exists. None when the session names no file, when
// nothing exists, or when the name does not stay inside the folder (an
// absolute name, a separator, "." or ".."; logged as a warning). Never fails.
std::optional<std::filesystem::path> resolve_recorder_output(const RecorderSession& session,
                                                             const std::filesystem::path& recording_folder);

// Whether the recording can be shortened because the appended stretches at
// its end (`krAppended` of its screen recorder: the first "display"
// recorder, else the first "window" one) are not used: the instant to cut at,
// or none when it cannot. `used` lists the project's used source ranges
// (`used_source_ranges`). A range uses a
// stretch when it overlaps it by more than 1 ms; every range must end by the
// cut plus 1 ms. `metadata` may be null (no metadata: none).
std::optional<double> recording_extend_check(const RecordingMetadata* metadata,
                                             std::span<const SourceRange> used);

}  // namespace kr::project
