#pragma once
// The camera repeater: the thread "kr-camera-repeater" that turns a camera's
// irregular frames into a video of exactly 30 frames per second. For every
// session of a recording it starts one encoder child and, on a fixed clock
// measured from the session's time 0 (one tick then, then one every 1/30 s),
// writes the newest frame of the camera's slot to it: a frame that
// comes late is replaced by a repeat of the one before, frames that come
// faster than the clock are dropped. Each session's camera video thus has one
// frame per period of wall-clock time and stays in step with the screen and
// the sound. A repeater that falls behind (a slow encoder) catches up by
// emitting the missed ticks back to back, also when the session ends while
// it is behind.
//
// Files of a session n, for the channel name "channel-<k>-camera", in the
// folder given at the session's start: "channel-<k>-camera-<n>.m3u8" with its
// fMP4 segments (see encoder_args.hpp), H.264 at the camera's size, yuv420p.
//
// The controller talks to the thread only through commands and blocks on
// each reply: the reply to a start comes once the encoder runs, the reply to
// an end once the encoder has exited, so the session's files are complete.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "recording/camera_capture.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The frame period of the camera channel: 1/30 s as a whole number of
// nanoseconds (33,333,333 ns).
inline constexpr std::chrono::nanoseconds kCameraFramePeriod{33'333'333};

// The encoder's bits per second for a camera of `width` × `height`: 16943358
// / 4320000 bits per pixel, times `quality` / 0.85 held to 0.3 ..= 1.5, then
// held to 1.5 ..= 80 Mb/s and truncated (3614583 for 1280 × 720 at 0.85).
std::uint64_t camera_bitrate(std::uint32_t width, std::uint32_t height, double quality);

// The number of ticks due after `elapsed` since a session's start: one at the
// start and one more every `period`, floor(elapsed / period) + 1.
std::uint64_t repeater_ticks_due(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds period);

// What an ended camera session reports.
struct CameraSessionEnd {
  std::uint64_t ticks = 0;  // frame periods of the session; 0 without a session
  // The process-clock time of the tick that wrote the video's first frame
  // (the camera's slot may still be empty at the first ticks, which then
  // write nothing); none when no frame was written.
  std::optional<double> first_frame_ms;
};

// The messages of a repeater's channel.
struct RepeaterCommand {
  // Starts session `session` writing into `folder` (ffmpeg's working
  // folder), first finishing a session still open. Replies once the encoder
  // runs with the process-clock time of the session's first tick, or with
  // what kept it from starting.
  struct StartSession {
    core::ReplySender<Result<double, RecordingError>> reply;
    std::filesystem::path folder;
    std::uint64_t session = 0;
  };
  // Puts the open session's first tick at `origin_ms` on the process clock
  // (the screen's first grab), so that the camera's video shares the
  // screen's time 0; no tick comes before it. A session that ends without
  // one ticks from its own start.
  struct AlignSession {
    double origin_ms = 0;
  };
  // Ends the open session; replies once its encoder has exited, or with the
  // encoder's failure.
  struct EndSession {
    core::ReplySender<Result<CameraSessionEnd, RecordingError>> reply;
  };
  // Finishes an open session and ends the thread.
  struct Shutdown {};

  std::variant<StartSession, AlignSession, EndSession, Shutdown> command;
};

// What one repeater thread works with, fixed when it starts.
struct RepeaterSettings {
  std::shared_ptr<CameraFrameSlot> slot;
  std::uint32_t width = 0;  // the slot's frame size
  std::uint32_t height = 0;
  std::uint32_t frame_rate = 30;
  std::string pixel_format = "yuv420p";
  std::string encoder = "libx264";
  std::uint64_t bitrate = 0;
  std::string channel_name;  // "channel-<k>-camera"
  std::string source = std::string(kCameraSource);
  RecorderLog log;
};

// The thread body: handles `commands` until Shutdown or until every sender is
// gone (both finish an open session first).
void run_camera_repeater(core::Receiver<RepeaterCommand> commands, RepeaterSettings settings);

// The handle the recording controller holds. Destroying it stops the
// repeater (`stop_camera_repeater`).
class CameraRepeater {
 public:
  CameraRepeater(core::Sender<RepeaterCommand> commands, std::string channel_name,
                 std::shared_ptr<CameraRecorder> camera, std::thread thread)
      : commands_(std::move(commands)),
        channel_name_(std::move(channel_name)),
        camera_(std::move(camera)),
        thread_(std::move(thread)) {}
  CameraRepeater(CameraRepeater&&) noexcept = default;
  CameraRepeater& operator=(CameraRepeater&& other) noexcept;
  CameraRepeater(const CameraRepeater&) = delete;
  CameraRepeater& operator=(const CameraRepeater&) = delete;
  ~CameraRepeater();

  const core::Sender<RepeaterCommand>& commands() const { return commands_; }
  const std::string& channel_name() const { return channel_name_; }
  // The camera it samples; null for a repeater started on a bare slot.
  const std::shared_ptr<CameraRecorder>& camera() const { return camera_; }

 private:
  friend void stop_camera_repeater(CameraRepeater& repeater);
  core::Sender<RepeaterCommand> commands_;
  std::string channel_name_;
  std::shared_ptr<CameraRecorder> camera_;
  std::thread thread_;  // not joinable once stopped
};

// Starts the repeater of `camera` for channel number `channel` at `quality`
// (the recorder passes 0.85): the channel name "channel-<channel>-camera",
// the camera's size, `camera_bitrate`, `video_encoder_name()`; logs
// "Camera channel <name>. device=<device> size=<w>x<h> bitrate=<b>".
// Errors: Io at the path "thread".
Result<CameraRepeater, RecordingError> spawn_camera_repeater(std::shared_ptr<CameraRecorder> camera,
                                                             std::uint64_t channel, double quality, RecorderLog log);

// Starts a repeater thread on `settings` alone, for a slot that is not a
// camera's (tests feed one by hand). Errors: Io at the path "thread".
Result<CameraRepeater, RecordingError> spawn_frame_repeater(RepeaterSettings settings);

// Starts session `session` into `folder` and waits for the answer: the
// process-clock time of the session's first tick. Errors: FfmpegNotFound; Io
// at "ffmpeg" when the encoder cannot be started; Capture "camera repeater
// stopped" when the thread has ended.
Result<double, RecordingError> start_camera_session(const CameraRepeater& repeater, std::uint64_t session,
                                                    std::filesystem::path folder);

// Puts the open session's first tick at `origin_ms` (see AlignSession);
// without waiting. Does nothing without an open session or a second time.
void align_camera_session(const CameraRepeater& repeater, double origin_ms);

// Ends the open session and waits until its files are complete: the number
// of frame periods of the session (0 without one) and when its first frame
// was written. Errors: Capture "CameraRecorder: ffmpeg exited with
// <status>"; Io at "ffmpeg"; Capture "camera repeater stopped" when the
// thread has ended.
Result<CameraSessionEnd, RecordingError> end_camera_session(const CameraRepeater& repeater);

// Asks the thread to end and joins it; repeating it does nothing.
void stop_camera_repeater(CameraRepeater& repeater);

}  // namespace kr::recording
