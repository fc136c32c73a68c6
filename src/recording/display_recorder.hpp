#pragma once
// The display recorder: channel 1 of a recording folder, the pixels of one
// display or of a rectangle on it, or of one window. Every capture session
// grabs the region itself (`platform::ScreenGrabber`, without the pointer,
// which is recorded apart, as I420) on a thread of its own, at the
// recorder's frame rate by the clock, and hands each frame with its grab time
// (microseconds, at least a millisecond after the frame before) to one
// ffmpeg child (lent to its pipe, not copied in), which scales when the
// planned video size differs from the grabbed region, encodes H.264 and
// writes the session's HLS playlist with fragmented-MP4 segments into the
// recording folder:
//   channel-1-display-<n>.m3u8        the playlist (VOD, every segment listed)
//   channel-1-display-<n>-0000.mp4    the initialisation segment
//   channel-1-display-<n>-0001.m4s …  media segments of about 2 s
// The video is H.264 at the plan's `width_px` × `height_px`, yuv420p, limited
// range, tagged BT.709, a key frame at least every 120 frames. Each frame
// keeps the time it was grabbed at (variable frame rate, at most the
// recorder's). Once the encoder has written a session, its playlist states
// each segment's length as the segments hold it (from one segment's start to
// the next one's, the last to the end of its last frame): ffmpeg's own
// figures drift from a video whose frames come at uneven times.
//
// Grabs follow the frame rate's slots; a grab that comes late (a busy
// computer woke the grabbing thread late, or the grab before took long)
// still takes its slot, at the time it is made, and only slots whose whole
// time has passed are skipped.
//
// Grabbing never waits for the encoder: the frames wait in a queue of up to
// two seconds (`kGrabQueueBytes`), and while it is full the grabs of the
// frame rate's slots are skipped (the frame rate steps down to what the
// encoder takes, and no grab takes the processor from it) until its newest
// frame is a tenth of a second old; a fresh grab then joins it, and the
// waiting frame whose neighbours lie closest together is dropped, so that
// the frames kept through a stall of the encoder stay spread over it. So the
// video covers the whole session on a busy computer, with fewer frames
// rather than late ones. The frames dropped are counted (`frames_dropped`)
// and logged at each session's end. Ending a session hands the encoder every
// frame still waiting and waits for it to write them, as long as it makes
// progress.
//
// The controller creates one recorder per recording, prepares each
// session's encoder first (`prepare_display_session`), so that it starts up
// while the other workers start, begins a display session as the last step
// of every session start and ends it as the last step of every session end,
// and shuts the recorder down first in its final stop. Between them it reads
// `poll_display_recorder` for the recorder status: an encoder that died
// mid-session (a crash, a full disk) or a screen that can no longer be read
// shows there at once instead of at the next pause.
//
// The recorder asks the window service to keep the configuration's windows
// (the program's own) out of the capture for its whole life; on X11 its
// grabber leaves them out (what lies beneath them is recorded in their
// place), which needs the Composite extension. A configuration with a
// `window_id` records that window's own picture, whatever covers it,
// following it as it moves or is resized (scaled into the frame), its last
// picture while it is minimised; once the window is closed the grab fails as
// a screen that can no longer be read does, and the session ends. Without
// Composite the windows show in the video and a Window take records the
// window's rectangle of the screen: `capture_notice` says so, once in the
// log at the recorder's creation.
//
// The grabber opens when the first session is prepared (so that the
// windows' pictures are whole by its first grab) and stays open across the
// sessions until the shutdown; one whose grab failed is opened anew by the
// next session.

#include <atomic>
#include <chrono>
#include <cstddef>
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
#include "platform/screen_grabber.hpp"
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

// How long the end of a session waits for the encoder while it shows no
// progress (no frame taken, nothing written) before it kills it.
inline constexpr std::chrono::milliseconds kEncoderStallDeadline{10000};

// The most memory the frames waiting for the encoder may take; the queue
// holds at least 2 frames and at most two seconds of them. An encoder that
// starts up or stalls for a second or two on a busy computer so still finds
// frames spread over the stall, a tenth of a second apart or closer (32
// frames of 1080p in I420), and a small area loses none: a flash in the first
// second of a take shows in the frame grabbed after it, in step with its
// sound.
inline constexpr std::size_t kGrabQueueBytes = 256u << 20;

// How many frames wait for the encoder at most, for frames of `frame_bytes`
// at `fps`.
std::size_t grab_queue_frames(std::size_t frame_bytes, std::uint32_t fps);

// What the recording controls say where the X server lacks the Composite
// extension: "This X server has no Composite extension, so the program's own
// windows show in the recording." when they could not be kept out, or "…
// so the window's place on the screen is recorded with whatever covers it."
// for a Window take (both joined with ", and "); none when neither.
std::optional<std::string> no_composite_notice(bool own_windows_show, bool window_place_recorded);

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

// The grabbed frames on the standard input: "-y" "-f" "matroska"
// "-probesize" "32" "-analyzeduration" "0" "-i" "pipe:0" (the stream of
// `grab_stream.hpp`).
std::vector<std::string> display_input_args(const DisplayCaptureSettings& settings);

// What follows the input: "-vf" "scale=W:H:flags=bicubic" when the region's
// size is not the video's (the frames are already BT.709 limited-range
// YUV); every frame at its grab time in the stream's microseconds
// ("-fps_mode" "passthrough" "-enc_time_base" "-1"), with a nominal frame
// length of a millisecond ("-r" "1000"), no longer than the time between any
// two frames, so that no segment's last frame reaches into the next segment;
// then
// `h264_encoder_args` of the channel "channel-1-display" at
// `display_bitrate`, with libx264 made to keep up with the screen (the
// preset "superfast", no B-frames, which would also shift the first
// frame's time, and frame threads instead of the low-latency tuning's
// slices).
std::vector<std::string> display_output_args(const DisplayCaptureSettings& settings, std::string_view encoder,
                                              std::uint64_t session);

// Where the recorder lists the displays, keeps windows out of the capture,
// and grabs the screen. The services must outlive every recorder made with
// them.
struct DisplayCaptureServices {
  const platform::DisplayService& displays;
  const platform::WindowService& windows;
  std::string x_display;  // the X display the recorder grabs (":1", ":1.2")
  // The grabber; none: the X server `x_display`.
  std::shared_ptr<const platform::ScreenGrabberService> grabbers = nullptr;

  // The machine's services and $DISPLAY as it is now.
  static DisplayCaptureServices system();
};

class DisplayRecorder;

// Makes the recorder for `plan` on `display`, the plan's display as the
// listing that planned it gave it (no listing of its own): computes the
// region from the plan's bounds at the display's scale, asks that the
// configuration's `excluded_window_ids` be kept out of the capture, and logs
// the backend, region, monitor offset, scale, excluded window count and plan.
// The frame rate is the configuration's `fps` (1 for 0). Errors:
// InvalidConfig "display <id> not found" (`display` is not the plan's
// `display_id`), InvalidConfig "no X display is set (DISPLAY)".
Result<std::unique_ptr<DisplayRecorder>, RecordingError> create_display_recorder(
    const RecordingConfig& config, const DisplayPlan& plan, const platform::Display& display, RecorderLog log,
    const DisplayCaptureServices& services = DisplayCaptureServices::system());

// What a session's end tells of its video.
struct DisplaySessionEnd {
  std::uint64_t frames = 0;   // frames handed to the encoder
  std::uint64_t dropped = 0;  // frames of the frame rate that the video lacks
  friend bool operator==(const DisplaySessionEnd&, const DisplaySessionEnd&) = default;
};

struct DisplaySession;

// The display recorder of one recording. Its functions may be called from
// any thread; the controller drives it from one, the status may be read from
// another.
class DisplayRecorder {
 public:
  DisplayRecorder(const DisplayRecorder&) = delete;
  DisplayRecorder& operator=(const DisplayRecorder&) = delete;
  // Ends a running session as `shutdown_display_recorder` would.
  ~DisplayRecorder();

  const DisplayPlan& plan() const { return plan_; }
  // Always X11Grab here.
  const CaptureBackend& backend() const { return backend_; }
  const DisplayRegion& region() const { return settings_.region; }
  std::uint32_t frame_rate() const { return settings_.fps; }
  // The windows that the window service agreed to keep out of the capture.
  const std::vector<platform::WindowHandle>& excluded_windows() const { return excluded_windows_; }
  // The window whose own picture is recorded (a Window take on a server that
  // can); none otherwise.
  const std::optional<platform::WindowHandle>& recorded_window() const { return scene_.window; }
  // For the recording controls: what the capture cannot do here ("This X
  // server has no Composite extension, so the program's own windows show in
  // the recording."); none when it does all it was asked.
  const std::optional<std::string>& capture_notice() const { return capture_notice_; }

  // The display text of the recorder's last failure: a session end that
  // failed, or an encoder or grabber found dead by `poll_display_recorder`.
  // Later successful sessions do not clear it.
  std::optional<std::string> last_error() const;

  // The frames dropped so far in all sessions, the running one included.
  std::uint64_t frames_dropped() const;
  // The process time (ms) of the latest frame dropped; none before the first.
  std::optional<double> last_drop_ms() const;
  // The frames still waiting for the encoder while a session ends (0 when
  // none ends), for the progress of finishing. The counter may be kept and
  // read on any thread after the recorder is gone.
  std::uint64_t frames_waiting() const { return waiting_->load(std::memory_order_relaxed); }
  std::shared_ptr<const std::atomic<std::uint64_t>> frames_waiting_counter() const { return waiting_; }

  // How long a session end waits for an encoder that shows no progress
  // before it kills it (`kEncoderStallDeadline`); tests shorten it.
  void set_stall_deadline(std::chrono::milliseconds deadline) { stall_deadline_ = deadline; }

 private:
  DisplayRecorder(DisplayPlan plan, CaptureBackend backend, DisplayCaptureSettings settings, RecorderLog log,
                  const platform::WindowService& windows,
                  std::shared_ptr<const platform::ScreenGrabberService> grabbers);
  void remember_failure(const RecordingError& error);
  // A grabber of the region and scene.
  Result<std::unique_ptr<platform::ScreenGrabber>> open_grabber() const;
  // Opens the grabber when none is open, so that the windows' pictures are
  // whole by the first grab; one that cannot open now is left to the begin.
  void open_grabber_ahead();
  Result<DisplaySessionEnd, RecordingError> stop_session(std::unique_ptr<DisplaySession> session);

  friend Result<std::unique_ptr<DisplayRecorder>, RecordingError> create_display_recorder(
      const RecordingConfig& config, const DisplayPlan& plan, const platform::Display& display, RecorderLog log,
      const DisplayCaptureServices& services);
  friend Result<void, RecordingError> prepare_display_session(DisplayRecorder& recorder, std::uint64_t session,
                                                              const std::filesystem::path& folder);
  friend Result<double, RecordingError> begin_display_session(DisplayRecorder& recorder, std::uint64_t session,
                                                              const std::filesystem::path& folder);
  friend Result<DisplaySessionEnd, RecordingError> end_display_session(DisplayRecorder& recorder);
  friend void shutdown_display_recorder(DisplayRecorder& recorder);
  friend std::optional<std::string> poll_display_recorder(DisplayRecorder& recorder);

  DisplayPlan plan_;
  CaptureBackend backend_;
  DisplayCaptureSettings settings_;
  RecorderLog log_;
  const platform::WindowService* windows_;
  std::shared_ptr<const platform::ScreenGrabberService> grabbers_;
  std::vector<platform::WindowHandle> excluded_windows_;
  platform::GrabScene scene_;
  std::optional<std::string> capture_notice_;
  std::chrono::milliseconds stall_deadline_ = kEncoderStallDeadline;

  // An encoder started ahead of its session, waiting for the first frame.
  struct PreparedEncoder {
    std::uint64_t session = 0;
    std::filesystem::path folder;
    FfmpegChild child;
  };

  mutable std::mutex session_mutex_;
  std::unique_ptr<DisplaySession> session_;
  // The grabber between sessions: opened by the first prepare or begin,
  // handed to each session and back.
  std::unique_ptr<platform::ScreenGrabber> grabber_;
  std::optional<PreparedEncoder> prepared_;
  double last_drop_before_ = -1;  // the latest drop of the sessions that ended
  std::atomic<std::uint64_t> dropped_before_{0};  // by the sessions that ended
  std::shared_ptr<std::atomic<std::uint64_t>> waiting_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  mutable std::mutex error_mutex_;
  std::optional<std::string> last_error_;
};

// Starts the encoder of session `session` in `folder` ahead of the
// session, so that its start-up (which takes up to a second on a busy
// computer) is over when the first frame comes: it waits for its input.
// Opens the grabber too when none is open (a grabber that cannot open is
// left to the begin, which reports it).
// `begin_display_session` of the same session and folder takes it; another
// session, the shutdown or the recorder's end stops it; one already
// prepared for the same session and folder is kept. Errors: those of
// `spawn_ffmpeg`.
Result<void, RecordingError> prepare_display_session(DisplayRecorder& recorder, std::uint64_t session,
                                                     const std::filesystem::path& folder);

// Starts session `session` in `folder` (the encoder's working folder, where
// its files go), with the encoder `prepare_display_session` started for it
// when there is one and the open grabber (else a new one); a session still
// running is ended first, its result ignored. Grabs the first frame before it returns and gives the instant of
// that grab on the process clock: the video's time 0, where the sound and
// the camera are lined up. Errors: Capture with the grabber's sentence when
// the screen cannot be read, those of `spawn_ffmpeg`; no session is stored
// then.
Result<double, RecordingError> begin_display_session(DisplayRecorder& recorder, std::uint64_t session,
                                                     const std::filesystem::path& folder);

// Ends the running session: stops grabbing, hands the encoder the frames
// still waiting, closes its input and waits for it to write its files for as
// long as it makes progress (a stall of the stall deadline kills it), then
// states the segments' lengths in its playlist. Gives the session's frame
// counts, zeros when no session ran. Errors: Capture
// "DisplayRecorder: ffmpeg exited with <status>" for a non-zero status (a
// killed encoder included), or the failure the poll found; the text is also
// kept as `last_error`.
Result<DisplaySessionEnd, RecordingError> end_display_session(DisplayRecorder& recorder);

// Ends a running session (its result ignored), closes the grabber and lets
// the excluded windows back into captures.
void shutdown_display_recorder(DisplayRecorder& recorder);

// The recorder status's question: looks whether the running session's
// encoder has ended by itself or its grabber has failed (without waiting)
// and, when so, keeps the failure as `last_error` at once and logs it:
// Capture "DisplayRecorder: ffmpeg exited with <status>", Capture
// "DisplayRecorder: ffmpeg stopped encoding before the session ended" for an
// encoder that ended cleanly, or Capture "DisplayRecorder: <the grabber's
// sentence>". The session stays until `end_display_session`, which then
// fails with the same error. Returns `last_error` after the look.
std::optional<std::string> poll_display_recorder(DisplayRecorder& recorder);

}  // namespace kr::recording
