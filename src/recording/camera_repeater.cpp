#include "recording/camera_repeater.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "recording/encoder_args.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/recording_config.hpp"

namespace kr::recording {

namespace {

using Clock = std::chrono::steady_clock;

RecordingError repeater_stopped() { return RecordingError::capture("camera repeater stopped"); }

// One session's encoder and clock.
struct RepeaterSession {
  FfmpegChild child;
  Clock::time_point start;
  std::uint64_t ticks = 0;
  std::optional<std::uint64_t> first_written_tick;  // the video's time 0
  bool aligned = false;  // `start` is the session's time 0; no tick before
  bool write_failed = false;
};

double process_ms_at(Clock::time_point instant) { return process_time_ms_between(process_start_instant(), instant); }

class RepeaterThread {
 public:
  RepeaterThread(core::Receiver<RepeaterCommand> commands, RepeaterSettings settings)
      : commands_(std::move(commands)), settings_(std::move(settings)) {}

  void run() {
    while (auto command = next_command()) {
      if (std::holds_alternative<RepeaterCommand::Shutdown>(command->command)) break;
      if (auto* start = std::get_if<RepeaterCommand::StartSession>(&command->command)) {
        std::move(start->reply).send(start_session(start->folder, start->session));
      } else if (auto* align = std::get_if<RepeaterCommand::AlignSession>(&command->command)) {
        if (session_ && !session_->aligned) {
          session_->start = process_start_instant() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double, std::milli>(align->origin_ms));
          session_->aligned = true;
        }
      } else if (auto* end = std::get_if<RepeaterCommand::EndSession>(&command->command)) {
        std::move(end->reply).send(end_session());
      }
    }
    finish_open_session();
  }

 private:
  // The next command, handling the frame ticks that fall due before it;
  // nullopt once every sender is gone.
  std::optional<RepeaterCommand> next_command() {
    while (true) {
      if (!session_ || !session_->aligned) return commands_.recv();
      const Clock::time_point due = session_->start + kCameraFramePeriod * session_->ticks;
      const Clock::time_point now = Clock::now();
      core::Received<RepeaterCommand> got = now < due ? commands_.recv_for(due - now) : commands_.try_recv();
      if (got.status == core::RecvStatus::Value) return std::move(got.value);
      if (got.status == core::RecvStatus::Closed) return std::nullopt;
      tick(*session_);
    }
  }

  // Writes the newest frame, whole, unless a write of this session failed
  // already; counts the tick in every case.
  void tick(RepeaterSession& session) {
    const std::uint64_t tick = session.ticks++;
    if (session.write_failed) return;
    const CameraFrame frame = settings_.slot->latest();
    if (!frame) return;
    if (!session.first_written_tick) session.first_written_tick = tick;
    auto written = session.child.write_stdin(std::span<const std::byte>(*frame));
    if (!written) {
      log_error(settings_.log, settings_.source,
                "Frame write failed: " + RecordingError::io("ffmpeg stdin", written.error()).display());
      session.write_failed = true;
    }
  }

  Result<double, RecordingError> start_session(const std::filesystem::path& folder, std::uint64_t n) {
    finish_open_session();
    std::vector<std::string> args = {"-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     settings_.pixel_format,
                                     "-video_size",
                                     std::to_string(settings_.width) + "x" + std::to_string(settings_.height),
                                     "-framerate",
                                     std::to_string(settings_.frame_rate),
                                     "-i",
                                     "pipe:0"};
    for (std::string& a : h264_encoder_args(settings_.channel_name, settings_.bitrate, settings_.encoder, n)) {
      args.push_back(std::move(a));
    }
    log_notice(settings_.log, settings_.source,
               "Starting video session " + std::to_string(n) + ". file=" + settings_.channel_name + "-" +
                   std::to_string(n) + ".m3u8");
    KR_TRY_ASSIGN(FfmpegChild child, spawn_ffmpeg(std::move(args), folder, settings_.log, settings_.source));
    session_.emplace(RepeaterSession{.child = std::move(child), .start = Clock::now()});
    return process_ms_at(session_->start);
  }

  // A command that arrives while the repeater is behind its clock (a slow
  // encoder) is handled before the missed ticks; an ending session still
  // gets them, so its video is as long as the session was.
  void catch_up(RepeaterSession& session) {
    session.aligned = true;  // an end before any alignment ticks from the start
    const std::uint64_t due = repeater_ticks_due(Clock::now() - session.start, kCameraFramePeriod);
    while (session.ticks < due) tick(session);
  }

  void finish_open_session() {
    if (!session_) return;
    catch_up(*session_);
    (void)finish_ffmpeg(std::move(std::exchange(session_, std::nullopt)->child));
  }

  Result<CameraSessionEnd, RecordingError> end_session() {
    if (!session_) return CameraSessionEnd{};
    catch_up(*session_);
    RepeaterSession session = std::move(*std::exchange(session_, std::nullopt));
    KR_TRY(finish_ffmpeg(std::move(session.child)));
    CameraSessionEnd end{.ticks = session.ticks};
    if (session.first_written_tick)
      end.first_frame_ms = process_ms_at(session.start + kCameraFramePeriod * *session.first_written_tick);
    return end;
  }

  core::Receiver<RepeaterCommand> commands_;
  RepeaterSettings settings_;
  std::optional<RepeaterSession> session_;
};

Result<CameraRepeater, RecordingError> spawn_repeater(RepeaterSettings settings,
                                                      std::shared_ptr<CameraRecorder> camera) {
  auto [tx, rx] = core::make_channel<RepeaterCommand>();
  std::string channel_name = settings.channel_name;
  auto body = std::make_shared<RepeaterThread>(std::move(rx), std::move(settings));
  std::thread thread;
  try {
    thread = core::spawn_named("kr-camera-repeater", [body] {
      try {
        body->run();
      } catch (const std::exception&) {
        // A failure the thread cannot report ends it; the handle's senders
        // then see "camera repeater stopped".
      }
    });
  } catch (const std::system_error& error) {
    return fail(RecordingError::io("thread", error.code()));
  }
  return CameraRepeater(std::move(tx), std::move(channel_name), std::move(camera), std::move(thread));
}

}  // namespace

std::uint64_t camera_bitrate(std::uint32_t width, std::uint32_t height, double quality) {
  return capture_bitrate(width, height, quality);
}

std::uint64_t repeater_ticks_due(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds period) {
  if (elapsed.count() < 0 || period.count() <= 0) return elapsed.count() < 0 ? 0 : 1;
  return static_cast<std::uint64_t>(elapsed / period) + 1;
}

void run_camera_repeater(core::Receiver<RepeaterCommand> commands, RepeaterSettings settings) {
  RepeaterThread(std::move(commands), std::move(settings)).run();
}

CameraRepeater& CameraRepeater::operator=(CameraRepeater&& other) noexcept {
  if (this != &other) {
    stop_camera_repeater(*this);
    commands_ = std::move(other.commands_);
    channel_name_ = std::move(other.channel_name_);
    camera_ = std::move(other.camera_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

CameraRepeater::~CameraRepeater() { stop_camera_repeater(*this); }

Result<CameraRepeater, RecordingError> spawn_camera_repeater(std::shared_ptr<CameraRecorder> camera,
                                                             std::uint64_t channel, double quality, RecorderLog log) {
  RepeaterSettings settings;
  settings.slot = camera->slot();
  settings.width = camera->width();
  settings.height = camera->height();
  settings.encoder = video_encoder_name();
  settings.bitrate = camera_bitrate(settings.width, settings.height, quality);
  settings.channel_name = "channel-" + std::to_string(channel) + "-camera";
  settings.log = log;
  log_notice(log, kCameraSource,
             "Camera channel " + settings.channel_name + ". device=" + camera->device_name() +
                 " size=" + std::to_string(settings.width) + "x" + std::to_string(settings.height) +
                 " bitrate=" + std::to_string(settings.bitrate));
  return spawn_repeater(std::move(settings), std::move(camera));
}

Result<CameraRepeater, RecordingError> spawn_frame_repeater(RepeaterSettings settings) {
  return spawn_repeater(std::move(settings), nullptr);
}

Result<double, RecordingError> start_camera_session(const CameraRepeater& repeater, std::uint64_t session,
                                                    std::filesystem::path folder) {
  auto [reply, answer] = core::make_reply<Result<double, RecordingError>>();
  RepeaterCommand command{RepeaterCommand::StartSession{std::move(reply), std::move(folder), session}};
  if (!repeater.commands().send(std::move(command))) return fail(repeater_stopped());
  auto result = answer.wait();
  if (!result) return fail(repeater_stopped());
  return std::move(*result);
}

void align_camera_session(const CameraRepeater& repeater, double origin_ms) {
  (void)repeater.commands().send(RepeaterCommand{RepeaterCommand::AlignSession{origin_ms}});
}

Result<CameraSessionEnd, RecordingError> end_camera_session(const CameraRepeater& repeater) {
  auto [reply, answer] = core::make_reply<Result<CameraSessionEnd, RecordingError>>();
  if (!repeater.commands().send(RepeaterCommand{RepeaterCommand::EndSession{std::move(reply)}})) {
    return fail(repeater_stopped());
  }
  auto result = answer.wait();
  if (!result) return fail(repeater_stopped());
  return std::move(*result);
}

void stop_camera_repeater(CameraRepeater& repeater) {
  (void)repeater.commands_.send(RepeaterCommand{RepeaterCommand::Shutdown{}});
  if (repeater.thread_.joinable()) repeater.thread_.join();
}

}  // namespace kr::recording
