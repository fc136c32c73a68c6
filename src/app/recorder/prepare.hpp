#pragma once
// The start of a recording: the recording screen made from a request, with
// its folder named, its camera being opened and its countdown running.
//
// `prepare_recording` never blocks and creates nothing on disk; the recorder
// itself starts when the countdown is over (`start_recorder`,
// app/recorder/recorder_start.hpp). A camera named by the request is opened
// on the thread "camera-opener" meanwhile, so that the bubble can show it
// and the recorder reuses it; the screen takes the opener's one answer with
// `poll_camera_opener`.

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "recording/camera_capture.hpp"
#include "recording/recording_error.hpp"
#include "app/picker/sources.hpp"
#include "app/recorder/recorder_screen.hpp"

namespace kr::app {

// What the screen shows when the opener ended without an answer.
inline constexpr std::string_view kCameraNotOpened = "the camera could not be opened";

// The word a recording folder's name starts with: "Display", "Window",
// "Area", and "iPhone" for a device.
std::string_view source_kind_word(SourceKind kind);

// A recording folder's name: the kind's word, a space, and `local` in the
// form "%Y-%m-%d %H.%M.%S" ("Window 2025-01-31 14.05.09"). Two recordings
// of one kind started in the same second get the same name; the recorder
// refuses to start in a folder that is not empty.
std::string recording_folder_name(SourceKind kind, const std::tm& local);

// The recording screen for `request`, taken whole: the recording folder
// named from the local time `now` inside `recordings_dir()` (not created),
// the countdown of `request.countdown_ms` from the monotonic clock's now
// (a countdown of 0 is over at once), and, when the request names a
// camera, the camera part with the opener started (its other fields empty);
// no camera part otherwise.
RecorderScreen prepare_recording(RecordRequest request,
                                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The recording screen for `request` made by `prepare` while `last`, the
// take before it, is still being stopped: the screen holds `last` and its
// countdown waits for it, and a camera the request names starts opening only
// once it has stopped (`RecorderCamera::opens_after_last_take`), since the
// last take may still hold that camera.
RecorderScreen prepare_after_stopping_take(const RecordRequest& request, StoppingTake last,
                                           const std::function<RecorderScreen(const RecordRequest&)>& prepare);

// Starts opening `camera_id` on the thread "camera-opener"; the receiver
// takes its one answer (closed at once when no thread could start).
core::Receiver<CameraOpenResult> spawn_camera_opener(std::string camera_id);

// Opens a camera by id, blocking; `open_camera_for_preview` by default.
using CameraOpen =
    std::function<Result<std::shared_ptr<recording::CameraRecorder>, recording::RecordingError>(std::string_view id)>;

// `recording::open_camera` with a log that writes no file (the recording
// folder does not exist yet).
Result<std::shared_ptr<recording::CameraRecorder>, recording::RecordingError> open_camera_for_preview(
    std::string_view camera_id);

// The opener thread's body: opens `camera_id` and sends the camera or the
// error's display text. When the receiver is gone the answer is dropped and
// a camera in it released.
void run_camera_opener(core::Sender<CameraOpenResult> sender, std::string camera_id,
                       const CameraOpen& open = open_camera_for_preview);

// The screen's look for the opener's answer, once per frame, without
// waiting: a camera goes into `camera` (replacing an earlier one), an error
// text into `camera_error`, a channel closed without an answer gives
// `kCameraNotOpened`; each drops the receiver. True while the camera is
// still being opened (the countdown then does not hand over to the
// recorder).
bool poll_camera_opener(RecorderCamera& camera);

}  // namespace kr::app
