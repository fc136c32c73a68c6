#pragma once
// The recorder's start for the recording screen: the request becomes the
// recorder's configuration (`build_recording_config`), and the recorder
// starts with the camera the screen opened in advance, either at once
// (`start_recorder`) or in the steps that the thread "start-take" runs
// during the countdown (`take_start_steps`, app/recorder/starting_take.hpp).
// Their error texts are what the screen shows when it goes back to the
// start picker.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/displays.hpp"
#include "recording/capture_targets.hpp"
#include "recording/recording_config.hpp"
#include "recording/recording_controller.hpp"
#include "app/recorder/starting_take.hpp"
#include "app/recorder/recorder_screen.hpp"

namespace kr::app {

inline constexpr std::string_view kNoDisplayFound = "no display found";
inline constexpr std::string_view kNoDeviceChosen = "no iPhone or iPad chosen";
inline constexpr std::string_view kStartingTheRecorder = "starting the recorder";
// The recorder's settings for every recording from the screen.
inline constexpr double kRecordingQuality = 0.85;
inline constexpr std::uint32_t kRecordingFps = 60;
// The smallest side of an area or window recording, in points.
inline constexpr double kSmallestRecordedSide = 32;

// What the start reads of the machine; `system_recorder_start_services()`
// gives its own.
struct RecorderStartServices {
  // The displays listed now (`platform::DisplayService::list_displays`).
  std::function<std::vector<platform::Display>()> displays;
  // Every top-level window of this process: kept out of the capture where
  // the platform can (X11 with the Composite extension; without it the
  // recorder carries on and says so).
  std::function<std::vector<std::uint32_t>()> own_windows;
  // The recorder's own start (`recording::start_recording`).
  std::function<Result<std::unique_ptr<recording::RecordingController>, recording::RecordingError>(
      const recording::RecordingConfig&, std::shared_ptr<recording::CameraRecorder>)>
      start;
  // Its slow first half (`recording::open_recording`).
  std::function<Result<std::unique_ptr<recording::RecordingController>, recording::RecordingError>(
      const recording::RecordingConfig&)>
      open;
};

RecorderStartServices system_recorder_start_services();

// The window a Window take records, from the request's `window_id`: decimal
// digits, one leading plus sign allowed, at most 4294967295. None for other
// kinds, and for a missing or unreadable id.
std::optional<std::uint32_t> recorded_window_id(const RecordRequest& request);

// The configuration of `screen`'s recording: its output folder, the
// program's own windows, the recorded window (`recorded_window_id`), the
// version "kestrova-" and `update::app_version()`,
// its microphone, camera and system audio, input and keystrokes as
// `capture_input`, quality 0.85 at 60 frames per second, the fourth switch
// off; and the source, on the request's display found again by its id in
// the displays listed now (else the primary one, else the first):
// - Window or Area with an `area`: that rectangle cut to the display, its
//   x and y rounded, its width and height at least 32 and made even
//   (downwards); a rectangle off the display is not refused here;
// - Device: `device_id`;
// - anything else: the whole display.
// Errors: "no display found" without displays (for every kind), "no iPhone
// or iPad chosen" for a Device without `device_id`.
Result<recording::RecordingConfig> build_recording_config(
    const RecorderScreen& screen, const RecorderStartServices& services = system_recorder_start_services());

// Builds the configuration and starts the recorder with the screen's opened
// camera (when the request names one and it has opened). Errors: those of
// `build_recording_config`, and "starting the recorder: " followed by the
// recorder's own text (a folder that is not empty, no ffmpeg, a capture that
// did not start). The caller makes the controller the `Running` phase.
Result<std::unique_ptr<recording::RecordingController>> start_recorder(
    const RecorderScreen& screen, const RecorderStartServices& services = system_recorder_start_services());

// What a take of `request` writes a second at most, roughly: the encoders'
// bitrates (the request's display, or the area's, at its scale; a camera
// counted as 720p) and the sound files'. None without a display. Lists
// nothing: the request's display record will do for an estimate.
std::optional<double> recording_bytes_per_second(const RecordRequest& request);

// The steps that start the screen's take on the thread "start-take": the
// configuration and `recording::open_recording`; the camera given
// (`recording::attach_camera`) and the first session prepared; the first
// session (`recording::start_session`). Their errors are those of
// `build_recording_config`, else "starting the recorder: " and the
// recorder's own text; a take whose later step failed is abandoned
// (`recording::abandon_start`). The cancel is `recording::cancel_recording`.
// The screen's request and folder are copied: the steps outlive the frame.
TakeStartSteps take_start_steps(const RecorderScreen& screen,
                                RecorderStartServices services = system_recorder_start_services());

}  // namespace kr::app
