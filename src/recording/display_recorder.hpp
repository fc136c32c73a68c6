#pragma once
// The display recorder: channel 1 of a recording folder, the pixels of one
// display or of a rectangle on it. It never grabs pixels itself: every capture
// session runs one ffmpeg child that grabs the X screen (x11grab, without the
// pointer, which is recorded apart), scales when the planned video size
// differs from the grabbed region, encodes H.264 and writes the session's HLS
// playlist with fragmented-MP4 segments into the recording folder:
//   channel-1-display-<n>.m3u8        the playlist (VOD, every segment listed)
//   channel-1-display-<n>-0000.mp4    the initialisation segment
//   channel-1-display-<n>-0001.m4s …  media segments of about 2 s
// The video is H.264 at the plan's `width_px` × `height_px`, yuv420p, limited
// range, tagged BT.709, a key frame at least every 120 frames, at the
// recorder's frame rate.
//
// The controller creates one recorder per recording, begins a display
// session as the last step of every session start and ends it as the last
// step of every session end, and shuts the recorder down first in its final
// stop. Between them it reads `poll_display_recorder` for the recorder
// status: a grabber that died mid-session (a closed X server, a region off
// the screen, a crash) shows there at once instead of at the next pause.
//
// The recorder asks the window service to keep the configuration's windows
// out of the capture for its whole life; X11 cannot, so there they appear in
// the video like any other window.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/displays.hpp"
#include "platform/windows.hpp"
#include "recording/capture_source.hpp"
#include "recording/capture_targets.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_config.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The source name of the recorder's log lines and of its errors.
inline constexpr std::string_view kDisplayRecorderSource = "DisplayRecorder";

// How long a session's start waits for the grabber to report its first
// grab before it goes on without knowing when that was.
inline constexpr std::chrono::milliseconds kFirstGrabDeadline{5000};

// The captured rectangle in pixels of the X screen.
struct DisplayRegion {
  std::int64_t x = 0;  // top-left corner on the screen
  std::int64_t y = 0;
  std::uint32_t width = 2;  // always even and at least 2
  std::uint32_t height = 2;
  std::int64_t offset_x = 0;  // the corner relative to the monitor's top-left corner
  std::int64_t offset_y = 0;
  friend bool operator==(const DisplayRegion&, const DisplayRegion&) = default;
};

// The pixels of `bounds` (desktop points) on a monitor of `scale` whose
// rectangle is `monitor` (pixels): corners rounded half away from zero
// (saturating, NaN giving 0); each side rounded, truncated, its lowest bit
// cleared, and below 3 made 2 (0, 1, 2 and 3 all give 2, 5 gives 4).
DisplayRegion display_region(const Rect& bounds, double scale, const platform::Rect& monitor);

// The encoder's bits per second for a video of `width_px` × `height_px`:
// 16943358 / 4320000 bits per pixel, times the quality factor
// `quality` / 0.85 held to 0.3 ..= 1.5, then held to 1.5 ..= 80 Mb/s.
std::uint64_t display_bitrate(std::uint32_t width_px, std::uint32_t height_px, double quality);

// What a session's command line is made of.
struct DisplayCaptureSettings {
  std::string x_display;  // the X display name the grabber opens (":1", ":1.1")
  DisplayRegion region;
  std::uint32_t width_px = 0;  // the recorded video's size
  std::uint32_t height_px = 0;
  std::uint32_t fps = 60;  // at least 1
  double quality = 0.85;
};

// The arguments after ffmpeg's base arguments for session `session` with the
// H.264 encoder `encoder`: `display_input_args` then `display_output_args`.
std::vector<std::string> display_capture_args(const DisplayCaptureSettings& settings, std::string_view encoder,
                                              std::uint64_t session);

// The x11grab input: "-y" "-f" "x11grab" "-draw_mouse" "0" "-framerate" F
// "-probesize" "32" "-video_size" WxH "-i" "<display>+X,Y".
std::vector<std::string> display_input_args(const DisplayCaptureSettings& settings);

// What follows the input: "-vf" with the grabs put on the frame grid by
// their times ("fps=F") and the conversion to BT.709 limited-range YUV
// ("fps=F,scale=out_color_matrix=bt709:out_range=tv"), which also scales
// (bicubic) when the region's size is not the video's
// ("fps=F,scale=W:H:flags=bicubic:out_color_matrix=bt709:out_range=tv"), the
// constant frame rate ("-r" F "-fps_mode" "cfr"), then `h264_encoder_args`
// of the channel "channel-1-display" at `display_bitrate`.
std::vector<std::string> display_output_args(const DisplayCaptureSettings& settings, std::string_view encoder,
                                              std::uint64_t session);

// Where the recorder finds the monitors, keeps windows out of the capture,
// and which X display the grabber opens. The services must outlive every
// recorder made with them.
struct DisplayCaptureServices {
  const platform::DisplayService& displays;
  const platform::WindowService& windows;
  std::string x_display;

  // The machine's services and $DISPLAY as it is now.
  static DisplayCaptureServices system();
};

class DisplayRecorder;

// Makes the recorder for `plan`: finds the monitor whose number is the plan's
// `display_id`, computes the region from the plan's bounds at the monitor's
// scale, checks that ffmpeg has the x11grab device (its device listing is
// asked once per process), asks that the configuration's
// `excluded_window_ids` be kept out of the capture, and logs the backend,
// region, monitor offset, scale, excluded window count and plan. The frame
// rate is the configuration's `fps` (1 for 0). Errors: InvalidConfig
// "display <id> not found", InvalidConfig "no X display is set (DISPLAY)",
// Capture "this ffmpeg has no x11grab".
Result<std::unique_ptr<DisplayRecorder>, RecordingError> create_display_recorder(
    const RecordingConfig& config, const DisplayPlan& plan, RecorderLog log,
    const DisplayCaptureServices& services = DisplayCaptureServices::system());

// The display recorder of one recording. Its functions may be called from
// any thread; the controller drives it from one, the status may be read from
// another.
class DisplayRecorder {
 public:
  DisplayRecorder(const DisplayRecorder&) = delete;
  DisplayRecorder& operator=(const DisplayRecorder&) = delete;
  // Ends a running session's child as `shutdown_display_recorder` would.
  ~DisplayRecorder();

  const DisplayPlan& plan() const { return plan_; }
  // Always X11Grab here.
  const CaptureBackend& backend() const { return backend_; }
  const DisplayRegion& region() const { return settings_.region; }
  std::uint32_t frame_rate() const { return settings_.fps; }
  // The windows that the window service agreed to keep out of the capture.
  const std::vector<platform::WindowHandle>& excluded_windows() const { return excluded_windows_; }

  // The display text of the recorder's last failure: a session end that
  // failed, or a grabber found dead by `poll_display_recorder`. Later
  // successful sessions do not clear it.
  std::optional<std::string> last_error() const;

  // How long a session end waits for the grabber to obey "q" before it kills
  // it (`kQuitDeadline`); tests shorten it.
  void set_quit_deadline(std::chrono::milliseconds deadline) { quit_deadline_ = deadline; }
  // How long a session's start waits for the first grab
  // (`kFirstGrabDeadline`); tests shorten it.
  void set_first_grab_deadline(std::chrono::milliseconds deadline) { first_grab_deadline_ = deadline; }

 private:
  struct Session {
    FfmpegChild child;
    std::chrono::steady_clock::time_point start;  // the first grab, else the grabber's start
    // Set once the child was found to have ended by itself.
    std::optional<RecordingError> ended_early;
  };

  DisplayRecorder(DisplayPlan plan, CaptureBackend backend, DisplayCaptureSettings settings, RecorderLog log,
                  const platform::WindowService& windows)
      : plan_(std::move(plan)), backend_(backend), settings_(std::move(settings)), log_(std::move(log)),
        windows_(&windows) {}
  void remember_failure(const RecordingError& error);
  Result<void, RecordingError> stop_session(Session session);

  friend Result<std::unique_ptr<DisplayRecorder>, RecordingError> create_display_recorder(
      const RecordingConfig& config, const DisplayPlan& plan, RecorderLog log, const DisplayCaptureServices& services);
  friend Result<std::optional<double>, RecordingError> begin_display_session(DisplayRecorder& recorder,
                                                                             std::uint64_t session,
                                                                             const std::filesystem::path& folder);
  friend Result<std::uint64_t, RecordingError> end_display_session(DisplayRecorder& recorder);
  friend void shutdown_display_recorder(DisplayRecorder& recorder);
  friend std::optional<std::string> poll_display_recorder(DisplayRecorder& recorder);

  DisplayPlan plan_;
  CaptureBackend backend_;
  DisplayCaptureSettings settings_;
  RecorderLog log_;
  const platform::WindowService* windows_;
  std::vector<platform::WindowHandle> excluded_windows_;
  std::chrono::milliseconds quit_deadline_ = kQuitDeadline;
  std::chrono::milliseconds first_grab_deadline_ = kFirstGrabDeadline;

  std::mutex session_mutex_;
  std::optional<Session> session_;
  mutable std::mutex error_mutex_;
  std::optional<std::string> last_error_;
};

// Starts session `session`'s grabber in `folder` (its working folder, where
// its files go); a session still running is ended first, its result
// ignored. Waits until the grabber reports when it grabbed its first frame
// (the video's time 0), at most `kFirstGrabDeadline` or until it ends, and
// gives that instant on the process clock: a grabber takes from 60 ms to
// several hundred after its start to grab, and the video must be placed
// where it was grabbed, not where the session began. None when the grabber
// did not tell (logged as a warning). Errors: those of `spawn_ffmpeg`, with
// no session stored.
Result<std::optional<double>, RecordingError> begin_display_session(DisplayRecorder& recorder, std::uint64_t session,
                                                                    const std::filesystem::path& folder);

// The Unix time in milliseconds of ffmpeg's informational line that dates
// its input's first frame ("  Duration: N/A, start: 1798403076.154834,
// bitrate: ..."); none for any other line. x11grab dates every frame with
// the wall clock when it grabs it.
std::optional<double> input_start_unix_ms(std::string_view info_line);

// Ends the running session: "q" to the grabber, at most the quit deadline to
// finish its files, a kill after it. Gives the estimated frame count (frame
// rate × seconds since the begin, for the log), 0 when no session ran.
// Errors: Capture "DisplayRecorder: ffmpeg exited with <status>" for a
// non-zero status (a killed grabber included), or the failure the poll found;
// the text is also kept as `last_error`.
Result<std::uint64_t, RecordingError> end_display_session(DisplayRecorder& recorder);

// Ends a running session (its result ignored) and lets the excluded windows
// back into captures.
void shutdown_display_recorder(DisplayRecorder& recorder);

// The recorder status's question: looks whether the running session's
// grabber has ended by itself (without waiting) and, when it has, keeps its
// failure as `last_error` at once and logs it: Capture "DisplayRecorder:
// ffmpeg exited with <status>", or for a grabber that ended cleanly Capture
// "DisplayRecorder: ffmpeg stopped grabbing before the session ended". The
// session stays until `end_display_session`, which then fails with the same
// error. Returns `last_error` after the look.
std::optional<std::string> poll_display_recorder(DisplayRecorder& recorder);

// The estimated frame count of `elapsed` at `fps`: truncated, saturating.
std::uint64_t estimated_frame_count(std::uint32_t fps, std::chrono::nanoseconds elapsed);

}  // namespace kr::recording
