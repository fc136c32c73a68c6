#pragma once
// Appending a video file to the end of a recording folder, in place: one
// ffmpeg run re-encodes the screen video followed by the video's picture
// (fitted into the recording's size) and the microphone followed by the
// video's sound; `metadata.json` is rewritten to describe the longer
// recording. The camera is never changed. A failed or cancelled append
// leaves the folder exactly as it was.

#include <filesystem>
#include <utility>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "recording/folder_edit.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// Appends `video` to the recording `folder` and answers (start, length) in
// milliseconds: the screen video's length before the append (Dr) and the
// video's (Dv). The recording's microphone is kept on its screen video (from
// its start offset, padded and cut to end at Dr), so the video's sound
// starts with its picture; without a microphone, a video with sound gives
// the recording a new microphone channel that is silent up to Dr. System
// sound is padded with silence to the new end. `progress` follows the
// milliseconds of output (out of Dr + Dv); `cancel` stops the run. Errors:
//   Io with `metadata.json` when it cannot be read; Json when it is no JSON;
//   those of `recording_channel_files` (a window recording has no screen
//   video here; a paused one "cannot be extended yet");
//   InvalidConfig "the screen recorder's settings cannot be changed" when its
//   `configuration` is not an object;
//   those of probing the screen video and the video;
//   Io with the work folder ".append" when it cannot be made;
//   those of `run_ffmpeg_job` with the context "add the video";
//   those of swapping the files and writing `metadata.json`.
// After any failure the folder is as it was, ".append" gone.
Result<std::pair<double, double>, RecordingError> append_video_to_recording(const std::filesystem::path& folder,
                                                                           const std::filesystem::path& video,
                                                                           const core::Progress& progress,
                                                                           const core::CancelFlag& cancel,
                                                                           const FolderEditCheck& check = {});

}  // namespace kr::recording
