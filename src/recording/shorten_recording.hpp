#pragma once
// Cutting a recording folder back to its first milliseconds, in place, when
// the project no longer uses what was appended to it: every channel file is
// copied without re-encoding up to that length, the input-event files are
// cut to match, and `metadata.json` is updated (parts, appended ranges,
// session ends). A failure leaves the folder exactly as it was.

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "recording/channel_files.hpp"
#include "recording/folder_edit.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The ffmpeg argument lists (after the job head) that cut the channels of
// the recording in `folder` to `keep_ms`, in the order they run: the screen
// video, the microphone, the system sound, and the camera when it is an HLS
// playlist that exists (a camera stored as one file is left alone). Each
// writes into ffmpeg's working folder under the file's own name.
std::vector<std::vector<std::string>> shorten_jobs(const std::filesystem::path& folder, const ChannelFiles& files,
                                                   double keep_ms);

// Shortens the recording `folder` to its first `keep_ms` milliseconds. Does
// nothing (and succeeds) when `keep_ms` is not above 0 or is at least the
// screen video's length less 1 ms. Errors:
//   Io with `metadata.json` when it cannot be read; Json when it is no JSON;
//   those of `recording_channel_files` and of probing the screen video;
//   InvalidConfig "the screen recorder's settings cannot be changed" when its
//   `configuration` is not an object;
//   Io with the work folder ".trim" when it cannot be made;
//   Capture "ffmpeg could not shorten the recording: <ffmpeg's error>" (and
//   the other errors of `run_ffmpeg_job`);
//   those of cutting the event files, swapping the files and writing
//   `metadata.json`.
// After any failure the folder is as it was, ".trim" gone.
Result<void, RecordingError> shorten_recording(const std::filesystem::path& folder, double keep_ms,
                                               const FolderEditCheck& check = {});

}  // namespace kr::recording
