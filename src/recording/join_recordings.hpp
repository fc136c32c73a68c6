#pragma once
// Joining the recording of another project onto the end of a recording
// folder, in place: one ffmpeg run writes one continuous file per channel
// (screen, microphone, system sound, camera) from both recordings, the
// appended recording's input events and cursors are merged in, and
// `metadata.json` is rewritten to describe the longer recording. A failed
// or cancelled join leaves the base folder exactly as it was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/jobs.hpp"
#include "core/json/json.hpp"
#include "core/result.hpp"
#include "project/merge/join_result.hpp"
#include "recording/folder_edit.hpp"
#include "recording/join_source.hpp"
#include "recording/joined_canvas.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// Where the appended material landed in the joined recording.
using project::JoinResult;

// The screen video bit rate of a re-encoded w × h picture: w × h × 16943358 /
// 4320000 bits per second, held to 1.5 .. 80 Mbit/s, truncated.
std::uint64_t joined_video_bitrate(std::uint32_t width, std::uint32_t height);

// The one ffmpeg run of a join and what the metadata rewrite needs of it.
struct JoinCommand {
  std::vector<std::string> arguments;  // the whole list, from the job head
  std::string screen_stem;             // the joined screen playlist is "<stem>-0.m3u8"
  // The base camera file and the name the joined camera gets, when they differ.
  std::optional<std::pair<std::string, std::string>> camera_rename;
  std::vector<std::string> replaced;  // base files the outputs replace (screen, camera)
  // Recorders for channels only the appended recording has: microphone,
  // system sound, camera, in this order.
  std::vector<core::Json> new_recorders;
  JoinResult result;
};

// The camera picture size of the joined camera: the probed size of the base
// camera file, else the appended one, each side rounded up to even; none
// when neither recording has a camera. The probe's error when it fails.
Result<std::optional<std::pair<std::uint32_t, std::uint32_t>>, RecordingError> joined_camera_size(
    const JoinSource& base, const JoinSource& appended);

// The ffmpeg run that joins `appended` onto `base` as `plan` lays the picture
// out, with the camera at `camera_size` (from `joined_camera_size`). Runs
// nothing; reads only which channel files exist.
JoinCommand join_command(const JoinSource& base, const JoinSource& appended, const JoinedCanvasPlan& plan,
                         std::optional<std::pair<std::uint32_t, std::uint32_t>> camera_size);

// Joins the recording folder `appended` onto the end of `base_folder` (which
// is changed in place; `appended` only read). `base_crop` and
// `appended_crop` are the two projects' recording crops, fractions of the
// frame. `progress` follows the milliseconds of joined output (out of
// Db + Da); `cancel` stops the run. Errors:
//   those of `load_join_source` for either folder;
//   InvalidConfig "the screen recorder's settings cannot be changed" when
//   the base screen recorder's `configuration` or first session is not an
//   object;
//   Io with the work folder ".join" when it cannot be made;
//   the camera probe's error;
//   those of `run_ffmpeg_job` with the context "join the projects"
//   (Capture "cancelled" among them);
//   those of merging the events, swapping the files, copying the cursor
//   images and writing `metadata.json`.
// After any failure the base folder is as it was, ".join" gone.
// `metadata-raw.json` is never changed.
Result<JoinResult, RecordingError> join_recordings(const std::filesystem::path& base_folder,
                                                   const std::filesystem::path& appended_folder,
                                                   const Rect& base_crop, const Rect& appended_crop,
                                                   const core::Progress& progress, const core::CancelFlag& cancel,
                                                   const FolderEditCheck& check = {});

// Sets `krAppended` of the screen recorder's `configuration` (made when
// missing) to its earlier entries (none when it was no array) followed by
// [start, length]. Refuses (false) a `configuration` that is not an object.
bool add_appended_range(core::Json& screen_recorder, double start_ms, double length_ms);

}  // namespace kr::recording
