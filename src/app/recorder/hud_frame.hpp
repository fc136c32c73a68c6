#pragma once
// The recording controls without drawing: what a frame of the recording
// screen shows (`hud_view`) and what it does with the user's input
// (`begin_hud_frame`, `act_on_hud_input`), from the countdown through the
// running recording to finishing it into a project.
//
// A frame runs, on the GUI thread:
//   1. `begin_hud_frame`: the room on the disk, the camera opener's answer,
//      the take's start (app/recorder/starting_take.hpp: begun early in the
//      countdown, let begin at its end, running once its first frame is
//      kept), a recorder that failed, the finishing job's answer, the
//      microphone level, the skipped frames and the recorded sessions. An
//      outcome from it ends the frame (nothing more is drawn).
//   2. `hud_view`: the texts, widths and levels the bar shows.
//   3. The drawing side draws the view and collects the clicks.
//   4. `act_on_hud_input`: pause, resume and chapter marks at once; then
//      delete, start over, or finish (Escape finishes too), in that order.
//
// Finishing runs on the thread "finish-recording" (`finish_recording`):
// completing the recorder, moving its folder into a package (which may be a
// copy across file systems) and writing the project would freeze the window,
// and a window closed meanwhile would leave a half-moved recording; the
// frame update refuses a close while it runs (`recording_finishing`).
//
// Start over and delete stop the old take on the thread "stop-take"
// (app/recorder/stopping_take.hpp): the bar goes on at once, and a new take
// (start over's countdown, or a recording started from the picker after a
// delete) waits at the end of its countdown until the old one has let go of
// its devices and its folder, saying "Stopping the last take…" meanwhile.
//
// Nothing the GUI thread does here waits for the recorder's start: the
// recorder's slow start-up runs on the thread "start-take" while the
// countdown runs, so that the countdown's end has only the first grab to
// wait for, and Cancel, Stop and Start over while it starts cancel it there.
//
// Everything the screen asks of the recorder goes through `RecorderOps`, so
// tests can drive the screen with a fake recorder: the operations take the
// phase's controller by pointer, which a fake's start leaves null.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "recording/recording_controller.hpp"
#include "session/package_create.hpp"
#include "app/recorder/recorder_screen.hpp"

namespace kr::app {

// The frames the bar is drawn in its recording look after the countdown
// ends and before the recorder starts, so that the first frame grabbed shows
// no countdown: one to draw, one for the screen to show it.
inline constexpr int kFramesBeforeStart = 2;
// A start over always counts down this long, whatever the request asked.
inline constexpr std::uint64_t kStartOverCountdownMs = 3000;
// The microphone level is sampled at most this often (seconds) and the last
// `kHudLevelHistoryLength` samples are kept.
inline constexpr double kLevelSampleSeconds = 0.06;
inline constexpr std::size_t kHudLevelHistoryLength = 4;

// The recording's disk is looked at this often while recording. The
// recording stops once the space left is what finishing still needs (the
// last segments, playlists and metadata): kDiskReserveSeconds at the rate
// the recording fills the disk, and at least kDiskReserveBytes; the bar
// warns once less than kDiskWarnSeconds of recording are left before that.
inline constexpr std::chrono::milliseconds kDiskCheckInterval{500};
inline constexpr double kDiskReserveSeconds = 5;
inline constexpr std::uint64_t kDiskReserveBytes = 2 * 1024 * 1024;
inline constexpr double kDiskWarnSeconds = 120;

inline constexpr std::string_view kFinishFailedPrefix = "Finishing the recording failed: ";
inline constexpr std::string_view kPackageFailedPrefix = "Could not create the project: ";
inline constexpr std::string_view kCameraErrorPrefix = "Camera: ";
// Shown above the bar while a noticeable share of the frames is being
// skipped: more than `kSkipNoticeShare` of the frame rate's frames over the
// last `kSkipNoticeMs` (over at least `kSkipNoticeLeastMs` of recording).
// A frame skipped now and then (the exact count is in the log and the
// metadata) says nothing.
inline constexpr std::string_view kFramesSkippedText = "Your computer is too busy: some frames are being skipped";
inline constexpr double kSkipNoticeMs = 2000;
// What the capture cannot do here (`RecorderOps::capture_notice`) shows on
// the status line for the first seconds of the recording.
inline constexpr double kCaptureNoticeMs = 6000;
inline constexpr double kSkipNoticeLeastMs = 1000;
inline constexpr double kSkipNoticeShare = 0.05;
// Said above the bar while the take begins: at once when it was not ready
// at the countdown's end, else once beginning has taken
// `kStartingNoticeAfter` (see `hud_phase::Starting`).
inline constexpr std::string_view kStartingText = "Starting\u2026";
inline constexpr std::chrono::milliseconds kStartingNoticeAfter{500};
// A take starts only where at least this much of it fits on the disk, at
// its estimated rate (`RecorderOps::bytes_per_second`), beside the room
// finishing needs; else the screen goes back with `kDiskTooFullToStartText`,
// which begins as the full disk's stop does.
inline constexpr double kLeastRoomSeconds = 30;
inline constexpr std::string_view kDiskFullText = "The disk is full";
inline constexpr std::string_view kDiskTooFullToStartText =
    "The disk is full, so the recording did not start: less than 30 seconds of it would fit. Free some space and "
    "try again.";
// The bar's text while the recording becomes a project; the frames left
// join it once finishing has taken `kFinishProgressAfter`.
inline constexpr std::string_view kFinishingText = "Finishing the recording\u2026";
// The countdown's line once it is over while the last take is still being
// stopped.
inline constexpr std::string_view kStoppingLastTakeText = "Stopping the last take\u2026";
inline constexpr std::chrono::milliseconds kFinishProgressAfter{1000};

using Controller = recording::RecordingController;
using ControllerPtr = std::unique_ptr<recording::RecordingController>;

// What finishing hands the finishing thread: the controller, and what the
// project is made with. Markers are read on the GUI thread before.
struct FinishJob {
  ControllerPtr controller;
  std::filesystem::path output_folder;
  std::vector<double> markers;
  bool device = false;  // a phone or tablet recording: shown in its mockup
};

// The recorder as the screen uses it; `system_recorder_ops()` gives the
// real one.
struct RecorderOps {
  // Starts starting the screen's take on the thread "start-take"
  // (`spawn_start_take` of `take_start_steps`).
  std::function<StartingTake(const RecorderScreen&)> start;
  // What the screen's take will write a second, roughly; none when it
  // cannot be told.
  std::function<std::optional<double>(const RecorderScreen&)> bytes_per_second;
  std::function<recording::RecorderState(const Controller*)> status;
  std::function<Result<void, recording::RecordingError>(Controller*)> pause;   // ends the session
  std::function<Result<void, recording::RecordingError>(Controller*)> resume;  // begins the next one
  std::function<void(Controller*)> add_marker;
  std::function<std::vector<double>(const Controller*)> markers;
  // The finished sessions and the running one's start, process clock.
  std::function<RecordingSessions(const Controller*)> sessions;
  // The microphone's latest linear amplitude; none without one.
  std::function<std::optional<float>(const Controller*)> microphone_level;
  // Stops the recording and removes its folder, blocking; the screen runs
  // it on the thread "stop-take".
  std::function<void(ControllerPtr)> cancel;
  // The frames the screen's recording skipped so far because the computer
  // was too busy.
  std::function<std::uint64_t(const Controller*)> frames_skipped;
  // What the screen's capture cannot do on this desktop (an X server
  // without Composite keeps the program's windows in the video); the bar's
  // status line says it from the first frame of the recording, for its
  // first `kCaptureNoticeMs`.
  std::function<std::optional<std::string>(const Controller*)> capture_notice;
  // The frames the screen's encoder still has to take while finishing.
  std::function<std::shared_ptr<const std::atomic<std::uint64_t>>(const Controller*)> frames_to_finish;
  // Starts finishing `job` in the background; the receiver gets the answer.
  std::function<core::ReplyReceiver<FinishedRecording>(FinishJob)> finish;
  // The recorder's process clock in milliseconds (`process_time_ms`).
  std::function<double()> now_ms;
  // The bytes free for the user on the disk of a folder; none when it cannot
  // be asked.
  std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> free_bytes;
};

RecorderOps system_recorder_ops();

// What finishing does, in the finishing thread; the real steps by default.
struct FinishSteps {
  std::function<Result<recording::RecordingMetadata, recording::CompletionFailure>(ControllerPtr)> complete;
  std::function<Result<project::PackageFiles, session::SessionError>(const std::filesystem::path&,
                                                                   const session::NewPackageOptions&)>
      create_package;
  std::function<void(const std::filesystem::path&)> spawn_preview;
  std::function<std::filesystem::path()> projects_dir;
};

FinishSteps system_finish_steps();

// Finishes a recording into a project, blocking: completes the recorder,
// makes the package in `projects_dir()` (titled after the folder's name, or
// "Recording" without one; the markers as chapters, automatic zooms on, the
// device mockup for a device) and starts its preview. A completion that
// failed after its final metadata was written still becomes a package, and
// the answer carries "Finishing the recording failed: <error>" for the
// error dialog; one that failed before gives no package and that message.
// A package that could not be made gives "Could not create the project: "
// and the error with its causes; the recording folder stays.
FinishedRecording finish_recording(FinishJob job, const FinishSteps& steps = system_finish_steps());

// Starts `finish_recording` on the thread "finish-recording". When no thread
// can start, the answer closes without a value (the screen then says so).
core::ReplyReceiver<FinishedRecording> spawn_finish_recording(FinishJob job,
                                                              FinishSteps steps = system_finish_steps());

// Whether the screen is finishing its recording into a project.
bool recording_finishing(const RecorderScreen& screen);

// The frame's clock and keys, as the drawing side reads them.
struct HudClock {
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  double input_seconds = 0;  // the GUI's input clock, for the level samples
};

// What the user did this frame.
struct HudInput {
  bool escape = false;
  bool cancel_countdown = false;
  bool finish = false;
  bool pause = false;  // pause, or resume while paused
  bool marker = false;
  bool restart = false;
  bool discard = false;  // "Delete this recording"
};

enum class HudViewKind : std::uint8_t { Countdown, Running, Finishing };

// What the bar shows this frame.
struct HudView {
  HudViewKind kind = HudViewKind::Countdown;
  float half_width = 148;  // the bar's half width, points
  // Countdown: the whole seconds left (rounded up) and the line beside them.
  std::uint64_t seconds_left = 0;
  std::string countdown_text;
  // Running.
  std::string time_text;  // "1:05"
  bool paused = false;
  bool microphone = false;
  std::array<float, kHudLevelHistoryLength> levels{};  // newest last, 0 when missing
  std::size_t markers = 0;
  std::string marker_badge;  // the count on the chapter button, at most "99"
  std::string marker_hover;
  std::optional<std::string> status_message;
  // Running: `kFramesSkippedText` while frames are being skipped.
  std::optional<std::string> skip_notice;
  // Running: `kStartingText` while the take begins and keeps the clock.
  std::optional<std::string> starting_notice;
  // Finishing: "Finishing the recording…", and "… 12 frames left" once it
  // takes more than a moment.
  std::string finishing_text;
};

// The bar's half width: 148 counting down, 134.5 running with a microphone
// and 123.5 without, 150 finishing.
float hud_half_width(HudViewKind kind, bool microphone);

// "m:ss" of the whole seconds in `ms` (negative counts as 0): "0:00",
// "1:05", "61:40".
std::string hud_time_text(double ms);

// "Start a chapter here", with " (<n> marked)" once there are markers.
std::string marker_hover_text(std::size_t markers);


// Step 1 of a frame. On the screen's first frame, a disk with less room than
// `kLeastRoomSeconds` of the take (and what finishing needs) goes back to
// the picker with `kDiskTooFullToStartText`. Then it looks whether the last
// take has stopped (`RecorderScreen::stopping`): a folder it left where this
// take records makes this take record in the free folder beside it, and a
// camera that waited for it starts opening. From the countdown's second
// frame, once no last take is being stopped, the take starts being started
// (`RecorderOps::start`), and it is given the camera once that is no longer
// opening. Then it gives an outcome when the frame ends here:
// - a camera error: "Camera: <text>" back to the picker (any phase);
// - a start that failed: back to the picker with its message (during the
//   countdown too);
// - the countdown over (and no camera still opening, no last take still
//   stopping) for `kFramesBeforeStart` frames, which draw the bar in its
//   recording look at 0:00: the take may begin (`StartingTake::begin`) and
//   the phase becomes Starting; once the take has kept its first frame the
//   phase becomes Running and the frame ends with Continue;
// - a recorder that failed while recording is finished into a project like
//   a finish click (its failure reaches the error dialog with the package);
// - a close of the window while recording (`finish_asked`) finishes the
//   recording into a project like a finish click;
// - the finishing job's answer: OpenPackage, or back to the picker with its
//   message ("Finishing the recording failed: the finishing thread ended
//   without an answer" when it ended without one).
// - a disk with no more room than finishing needs (see kDiskReserveBytes):
//   the recording is finished into a project like a finish click, and the
//   answer's message says "The disk is full, so the recording stopped. The
//   <m:ss> recorded before it filled are kept." (also when finishing failed,
//   before its failure).
// Otherwise it samples the microphone level at most every 0.06 s of the
// input clock and keeps `sessions` current, and gives none.
std::optional<HudOutcome> begin_hud_frame(RecorderScreen& screen, const HudClock& clock, const RecorderOps& ops);

// How soon the frame after this one is needed: every 50 ms with a
// microphone's meter and every 100 ms without; at the countdown's end
// exactly, and at once while it hands over to the take, so that the take's
// first frame comes as the countdown ends.
std::chrono::milliseconds hud_repaint_interval(const RecorderScreen& screen, const HudClock& clock);

// Step 2: what the bar shows. While less than kDiskWarnSeconds of recording
// are left on the disk, and no pause or resume error shows, the status line
// reads "Disk almost full: about <n> s left" ("<n> min" from a minute);
// else, for the first kCaptureNoticeMs recorded, the recorder's capture
// notice when it has one. Starting shows the running look at 0:00 (see
// `hud_phase::Starting`).
HudView hud_view(const RecorderScreen& screen, const HudClock& clock, const RecorderOps& ops);

// Step 4: acts on the frame's input (see the file comment). Countdown:
// Cancel or Escape goes back to the picker. Starting: nothing is recorded
// yet, so delete, finish and Escape go back to the picker and start over
// counts down afresh, each cancelling the take's start in the background
// (`RecorderScreen::stopping`); pause and chapter do nothing. Running:
// delete starts stopping
// the recording and removing its folder in the background
// (`RecorderScreen::stopping`) and goes back; start over does the same,
// empties the meter and counts down 3 s afresh from the next frame (the
// camera stays); finish or Escape starts finishing. Pause or resume errors
// become the status message.
HudOutcome act_on_hud_input(RecorderScreen& screen, const HudInput& input, const HudClock& clock,
                            const RecorderOps& ops);

}  // namespace kr::app
