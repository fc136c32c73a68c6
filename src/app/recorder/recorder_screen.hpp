#pragma once
// The recording screen's state, as far as the shell reads and writes it: its
// phases (countdown, starting, running, finishing), the camera, the sessions
// recorded and what finishing gave. The screen's own code keeps the rest of
// its fields here too.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "recording/camera_capture.hpp"
#include "recording/metadata_writer.hpp"
#include "recording/recording_controller.hpp"
#include "app/host/app_host.hpp"
#include "app/picker/sources.hpp"
#include "app/recorder/starting_take.hpp"
#include "app/recorder/stopping_take.hpp"

namespace kr::app {

// The sessions of a recording that the recorder has started, on the
// recorder's process clock (recording/recording_config.hpp): the finished
// ones, oldest first, and when one runs, the instant it began.
struct RecordingSessions {
  std::vector<recording::SessionRecord> finished;
  std::optional<double> running_start_ms;
};

// The one message of the camera opener (app/recorder/prepare.hpp): the
// opened camera, or the display text of the error that opening it gave.
using CameraOpenResult = Result<std::shared_ptr<recording::CameraRecorder>, std::string>;

// The recording screen's camera, present when the request names one. While
// `opens_after_last_take` is set the camera waits for the last take to let
// go of it; while `camera_opener` is set the camera is being opened;
// afterwards exactly one of `camera` and `camera_error` is set (see
// `poll_camera_opener`).
struct RecorderCamera {
  std::optional<std::string> opens_after_last_take;  // the camera's id
  std::optional<core::Receiver<CameraOpenResult>> camera_opener;
  std::optional<std::string> camera_error;
  // Shared with the recorder once it starts (it then does not open the
  // camera again).
  std::shared_ptr<recording::CameraRecorder> camera;
  // The camera's frame number when the bubble last showed a frame.
  std::uint64_t last_camera_frame = 0;
  // Where the camera bubble sits (desktop points); none until placed.
  std::optional<PointPos> bubble_position;
  // The drawing side's bubble (its window and picture), made on the first
  // frame that shows it and released with the camera on the GUI thread.
  std::shared_ptr<void> bubble;
};

// What finishing a recording gave: the package made of it (none when no
// package could be made) and, when something went wrong, the message the
// error dialog shows.
struct FinishedRecording {
  std::optional<std::filesystem::path> package;
  std::optional<std::string> message;
};

// The phases of the recording screen.
namespace hud_phase {
// Counting down to `deadline` (`duration_ms` from when the recording was
// asked for); the recorder has not started.
struct Countdown {
  std::uint64_t duration_ms = 0;
  std::chrono::steady_clock::time_point deadline;
  // Frames drawn since the countdown ended, with the bar in its recording
  // look: the recorder starts once the countdown is off the screen.
  int frames_over = 0;
  // Set until a frame has drawn the countdown; that frame moves `deadline`
  // to `duration_ms` after it. A start over stops the old take first, which
  // can take seconds on a busy machine: counted from the click, its
  // countdown could be over before it was ever shown.
  bool counts_from_first_frame = false;
  // Frames begun in this phase: the take starts being started once one has
  // drawn the controls (and the camera bubble), which its recorder keeps
  // out of the picture where it can.
  int frames_begun = 0;
};
// The countdown is over and the take begins: it keeps its first frame on
// the thread "start-take" (`RecorderScreen::starting`); the bar shows its
// recording look at 0:00, the clock not running yet, and says
// "Starting…" when the take was not ready at the countdown's end or takes
// more than a moment.
struct Starting {
  std::chrono::steady_clock::time_point since;
  bool ready_at_end = true;  // the take had done all but its first session
};
// The recorder runs; dropping the controller ends its running session and
// stops its workers (the recording folder stays).
struct Running {
  std::unique_ptr<recording::RecordingController> controller;
};
// The controller has been completed or cancelled, or the screen is about to
// be left. While `answer` is set the recording is being finished into a
// project on the thread "finish-recording" (the window must not close).
struct Finishing {
  std::optional<core::ReplyReceiver<FinishedRecording>> answer;
  // The frames the screen's encoder still has to take, and when finishing
  // began: the bar shows them once it takes more than a moment.
  std::shared_ptr<const std::atomic<std::uint64_t>> frames_left;
  std::chrono::steady_clock::time_point started;
};
}  // namespace hud_phase

using HudPhase = std::variant<hud_phase::Countdown, hud_phase::Starting, hud_phase::Running, hud_phase::Finishing>;

// The recording screen's state, made from a `RecordRequest` by
// `prepare_recording` (app/recorder/prepare.hpp); the countdown, the
// recorder and the controls live here.
struct RecorderScreen {
  RecordRequest request;
  // What the recording controls drew last (the bar, and the status line
  // above it when one shows); the window's shape keeps these. Empty before
  // the first frame.
  std::vector<PointRect> controls_rects;
  // None until the recorder has started the recording (during the
  // countdown); the recording screen keeps it current. The tray's tooltip
  // shows the recorded time from it.
  std::optional<RecordingSessions> sessions;
  // Present exactly when `request.camera` is set.
  std::optional<RecorderCamera> camera;
  HudPhase phase = hud_phase::Countdown{};
  // The recording folder: named when the recording was asked for, made by
  // the recorder when it starts.
  std::filesystem::path output_folder;
  // The latest microphone levels in 0..1, oldest first (at most four).
  std::deque<float> level_history;
  // The last error of a pause or a resume.
  std::optional<std::string> status_message;
  // The input clock's time (seconds) of the last level sample.
  double last_level_sample = 0;
  // The free space of the recording's disk as the screen watches it.
  struct DiskWatch {
    std::optional<std::chrono::steady_clock::time_point> checked_at;
    std::uint64_t free_bytes = 0;
    // How fast the free space shrinks while recording, smoothed; 0 before
    // two checks.
    double bytes_per_second = 0;
    // The disk filled and the recording was stopped: the recorded time then.
    std::optional<double> filled_at_ms;
    // The room for the take was looked at before its countdown.
    bool room_checked = false;
  } disk;
  // The display's dropped-frame count, sampled each frame of the running
  // recording over the last two seconds and a little: (process time in ms,
  // count), oldest first.
  std::deque<std::pair<double, std::uint64_t>> skip_samples;
  // The window was closed while recording: the next frame finishes the
  // recording into a project as the finish button does.
  bool finish_asked = false;
  // The take before this one while it is being stopped (a start over, or a
  // delete before this screen): the countdown waits for it at its end, so
  // that this take starts only once that one has let go of its devices and
  // its folder.
  std::optional<StoppingTake> stopping;
  // This take while it is being started, from early in its countdown until
  // it runs (app/recorder/starting_take.hpp); never beside `stopping`: a
  // take that leaves it is cancelled into `stopping`.
  std::optional<StartingTake> starting;
};

// What the recording screen gives in a frame.
namespace hud_outcome {
struct Continue {};
// The recording became the project package at `package`; `message`, when
// present, says what went wrong on the way (the error dialog shows it over
// the opened project).
struct OpenPackage {
  std::filesystem::path package;
  std::optional<std::string> message;
};
// The recording is over without a project; `message` is shown in the error
// dialog when present.
struct BackToPicker {
  std::optional<std::string> message;
};
}  // namespace hud_outcome

using HudOutcome = std::variant<hud_outcome::Continue, hud_outcome::OpenPackage, hud_outcome::BackToPicker>;

}  // namespace kr::app
