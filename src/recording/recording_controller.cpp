#include "recording/recording_controller.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "core/json/json_writer.hpp"
#include "core/private_files.hpp"
#include "recording/capture_source.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/ffmpeg_tools.hpp"
#include "recording/recover_recording.hpp"

namespace kr::recording {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSource = "Recorder";
constexpr std::string_view kMicrophoneKind = "microphone";
constexpr std::string_view kSystemAudioKind = "systemAudio";

// The running session as the metadata lists it while it runs: ending where
// it starts.
SessionRecord running_record(const ActiveSession& session) {
  return SessionRecord{session.index,         session.process_start_ms, session.process_start_ms,
                       session.unix_start_ms, session.unix_start_ms,    session.media_start_ms};
}

// The writer of an audio channel; null when its recorder is absent.
const AudioWriterSender* audio_writer_of(const AudioChannelDescription& channel,
                                         const std::optional<MicrophoneRecorder>& microphone,
                                         const std::optional<SystemAudioRecorder>& system_audio) {
  if (channel.kind == kMicrophoneKind) return microphone ? &microphone->writer.commands() : nullptr;
  return system_audio ? &system_audio->writer.commands() : nullptr;
}

}  // namespace

std::optional<double> playlist_length_ms(const fs::path& playlist) {
  std::ifstream in(playlist);
  if (!in) return std::nullopt;
  double seconds = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("#EXTINF:")) continue;
    const char* begin = line.data() + 8;
    double value = 0;
    const auto [end, error] = std::from_chars(begin, line.data() + line.size(), value);
    if (error == std::errc() && end != begin && std::isfinite(value) && value > 0) seconds += value;
  }
  return seconds * 1000;
}

std::string plain_number(double value) {
  std::string text = core::format_float_plain(value);
  if (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

RecorderServices RecorderServices::system() {
  return {DisplayCaptureServices::system(), AudioServices::system(), InputServices::system(),
          CursorServices::system()};
}

RecordingController::~RecordingController() {
  if (stopped_) return;
  (void)end_session(*this);
  stop_all_workers(*this);
}

Result<std::unique_ptr<RecordingController>, RecordingError> open_recording(const RecordingConfig& config,
                                                                            const RecorderServices& services) {
  (void)process_start_instant();
  if (config.fps == 0) return fail(RecordingError::invalid_config("fps must be > 0"));
  KR_TRY(ffmpeg_path());

  const fs::path& folder = config.output_dir;
  std::error_code error;
  if (fs::exists(fs::symlink_status(folder, error))) {
    fs::directory_iterator entries(folder, error);
    if (error || entries != fs::directory_iterator()) return fail(RecordingError::output_exists(folder));
  }
  // Private to the user from the start: the input files hold every key typed.
  if (auto made = core::create_private_folders(folder); !made) return fail(RecordingError::io(folder, made.error()));
  auto opened_log = open_recorder_log(folder);
  if (!opened_log) return fail(RecordingError::io(folder / "ravazavizire.log", opened_log.error()));
  const RecorderLog log = *opened_log;
  if (!reserve_finish_space(folder))
    log_warning(log, kSource, "Could not set aside room for finishing; a disk that fills may lose the metadata.");
  // While the log is open the folder counts as being recorded into, so that
  // nothing takes it for a recording cut short.
  (void)hold_recording_lock(log);

  std::unique_ptr<RecordingController> controller(new RecordingController());
  controller->config_ = config;
  controller->log_ = log;
  // The rest runs with the log; its error is the start failure. Each worker
  // goes into the controller as it starts, so that a failure drops the
  // controller and with it stops the workers already started.
  auto with_log = [&]() -> Result<void, RecordingError> {
    log_notice(log, kSource, "Recorder started. version=" + config.version + " target=" + debug_text(config.source));

    CaptureSources sources;
    // Listed afresh: the displays may have changed since the source was
    // chosen. The grabber takes the planned display from this listing.
    sources.displays = services.display.displays.list_displays();
    sources.windows = list_windows(false, services.display.windows);
    if (std::holds_alternative<CaptureSource::Device>(config.source.value)) return fail(RecordingError::unsupported());
    KR_TRY_ASSIGN(DisplayPlan plan, plan_display(config.source, sources));
    log_notice(log, kSource, "Display plan: " + debug_text(plan));
    const platform::Display* display = platform::find_display(sources.displays, plan.display_id);
    if (display == nullptr)
      return fail(RecordingError::invalid_config("unknown display " + std::to_string(plan.display_id)));
    // The encoder starts up while the other workers start.
    KR_TRY_ASSIGN(controller->display_, create_display_recorder(config, plan, *display, log, services.display));
    KR_TRY(prepare_display_session(*controller->display_, 0, config.output_dir));

    RecordingDescription& description = controller->description_;
    if (config.record_input) {
      auto input = start_input_recorder(log, config.capture_key_strokes, services.input);
      if (!input) return fail(input.error());
      controller->input_.emplace(std::move(*input));
      auto cursor = start_cursor_recorder(config.output_dir, log, cursor_change_sender(controller->input_->commands()),
                                          services.cursor);
      if (!cursor) return fail(cursor.error());
      controller->cursor_.emplace(std::move(*cursor));
      description.capture_key_strokes = config.capture_key_strokes;
    }

    std::vector<AudioChannelDescription>& channels = description.audio_channels;
    if (config.microphone) {
      KR_TRY_ASSIGN(auto started, start_microphone_recorder(*config.microphone, log, services.audio));
      channels.push_back({started.id, std::string(kMicrophoneKind), 2});
      controller->microphone_.emplace(std::move(started));
    }
    if (config.system_audio) {
      KR_TRY_ASSIGN(auto started, start_system_audio_recorder(log, services.audio));
      channels.push_back({std::nullopt, std::string(kSystemAudioKind), 2 + channels.size()});
      controller->system_audio_.emplace(std::move(started));
    }

    description.crop = plan.crop;
    description.bounds = plan.bounds;
    description.display_refresh_rate = plan.refresh_rate;
    description.recording_scale = plan.recording_scale;
    description.display_id = plan.display_id;
    description.excluded_window_ids = config.excluded_window_ids;
    description.quality = config.quality;
    description.max_key_frame_interval = 120;
    description.exclude_desktop_icons = config.exclude_finder_desktop_icons;
    description.version = config.version;
    controller->plan_ = std::move(plan);
    controller->state_ = RecorderState{};
    // The metadata is first written as the first session begins: a take
    // that never began (the program ended during its countdown) is no
    // recording cut short.
    return {};
  };
  if (auto opened = with_log(); !opened) {
    controller.reset();  // stops whatever it holds
    log_error(log, kSource, "Start failed: " + opened.error().display());
    fs::remove_all(folder, error);
    return fail(std::move(opened).error());
  }
  return controller;
}

Result<void, RecordingError> attach_camera(RecordingController& controller, std::shared_ptr<CameraRecorder> camera) {
  const RecordingConfig& config = controller.config_;
  if (!config.camera || controller.camera_) return {};
  if (!camera || camera->device_name() != *config.camera) {
    camera.reset();
    KR_TRY_ASSIGN(camera, open_camera(*config.camera, controller.log_));
  }
  const std::uint64_t channel = 2 + controller.description_.audio_channels.size();
  KR_TRY_ASSIGN(auto started, spawn_camera_repeater(camera, channel, config.quality, controller.log_));
  controller.description_.camera = CameraChannelDescription{*config.camera, channel};
  controller.camera_.emplace(std::move(started));
  return {};
}

void abandon_start(std::unique_ptr<RecordingController> controller, const RecordingError& error) {
  if (!controller) return;
  const fs::path folder = controller->config_.output_dir;
  const RecorderLog log = controller->log_;
  controller.reset();  // stops whatever it holds
  log_error(log, kSource, "Start failed: " + error.display());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

Result<std::unique_ptr<RecordingController>, RecordingError> start_recording(const RecordingConfig& config,
                                                                             std::shared_ptr<CameraRecorder> camera,
                                                                             const RecorderServices& services) {
  KR_TRY_ASSIGN(std::unique_ptr<RecordingController> controller, open_recording(config, services));
  auto begun = attach_camera(*controller, std::move(camera));
  if (begun) begun = start_session(*controller);
  if (!begun) {
    abandon_start(std::move(controller), begun.error());
    return fail(std::move(begun).error());
  }
  return controller;
}

Result<void, RecordingError> prepare_session(RecordingController& controller) {
  const std::uint64_t n = controller.description_.sessions.size();
  if (controller.running_ || (controller.prepared_ && controller.prepared_->index == n)) return {};
  const fs::path& folder = controller.config_.output_dir;
  RecordingController::PreparedSession prepared{n, {}, false};
  // When the encoder cannot start, the display's begin fails with the
  // reason later.
  (void)prepare_display_session(*controller.display_, n, folder);
  auto undo = [&](RecordingError error) -> Result<void, RecordingError> {
    if (prepared.camera) (void)end_camera_session(*controller.camera_);
    const double now = process_time_ms();
    for (auto writer = prepared.audio.rbegin(); writer != prepared.audio.rend(); ++writer)
      (void)end_audio_session(**writer, now);
    return fail(std::move(error));
  };
  for (const AudioChannelDescription& channel : controller.description_.audio_channels) {
    const AudioWriterSender* writer = audio_writer_of(channel, controller.microphone_, controller.system_audio_);
    if (writer == nullptr) continue;
    auto begun = start_audio_session(*writer, folder / audio_channel_file_name(channel.channel, channel.kind, n));
    if (!begun) return undo(begun.error());
    prepared.audio.push_back(writer);
  }
  if (controller.camera_) {
    auto begun = start_camera_session(*controller.camera_, n, folder);
    if (!begun) return undo(begun.error());
    prepared.camera = true;
  }
  controller.prepared_ = std::move(prepared);
  return {};
}

Result<void, RecordingError> start_session(RecordingController& controller) {
  const std::uint64_t n = controller.description_.sessions.size();
  const fs::path& folder = controller.config_.output_dir;
  if (controller.running_) return {};
  KR_TRY(prepare_session(controller));
  const RecordingController::PreparedSession prepared = *std::exchange(controller.prepared_, std::nullopt);

  bool input_begun = false;
  auto undo = [&](RecordingError error) -> Result<void, RecordingError> {
    if (prepared.camera) (void)end_camera_session(*controller.camera_);
    const double now = process_time_ms();
    for (auto writer = prepared.audio.rbegin(); writer != prepared.audio.rend(); ++writer)
      (void)end_audio_session(**writer, now);
    if (input_begun) (void)end_input_session(*controller.input_);
    return fail(std::move(error));
  };

  if (controller.input_) {
    auto begun = start_input_session(*controller.input_, n, folder);
    if (!begun) return undo(begun.error());
    input_begun = true;
  }
  const double process_start = process_time_ms();
  const double unix_start = unix_time_ms();
  auto first_grab = begin_display_session(*controller.display_, n, folder);
  if (!first_grab) return undo(first_grab.error());
  // The screen's first grab is the session's time 0 for every channel: the
  // sound and the camera are lined up with it, the input events placed by it.
  const double origin = *first_grab;
  for (const AudioWriterSender* writer : prepared.audio) align_audio_session(*writer, origin);
  if (controller.camera_) align_camera_session(*controller.camera_, origin);

  controller.running_ = ActiveSession{n, process_start, unix_start, origin};
  controller.state_ = RecorderState{RecorderState::Kind::Recording, {}};
  log_notice(controller.log_, kSource,
             "Session " + std::to_string(n) + " started. processTimeStartMs=" + plain_number(process_start) +
                 " unixStartMs=" + plain_number(unix_start) + " firstFrameMs=" + plain_number(origin));
  controller.description_.running = running_record(*controller.running_);
  if (auto written = write_recording_metadata(controller.description_, folder, kStatePartial); !written)
    log_warning(controller.log_, kSource, "Could not update metadata: " + written.error().display());
  controller.description_.running.reset();
  return {};
}

Result<void, RecordingError> end_session(RecordingController& controller) {
  if (!controller.running_) return {};
  const ActiveSession session = *controller.running_;
  controller.running_.reset();
  const double process_end = process_time_ms();
  const double unix_end = unix_time_ms();
  const std::string n = std::to_string(session.index);

  // The failures in the order they are told: microphone, system sound,
  // input, camera, video.
  enum Worker { kMicrophone, kSystemAudio, kInput, kCamera, kVideo };
  std::vector<std::pair<Worker, RecordingError>> failures;
  auto failed = [&](Worker worker, RecordingError error) { failures.emplace_back(worker, std::move(error)); };
  // The sound files wait for the sound captured up to the end, which the
  // server may still hold (seconds, for some sources): they drain while the
  // other workers end.
  std::optional<AudioSessionEnd> microphone_end, system_audio_end;
  if (controller.microphone_)
    microphone_end = request_audio_session_end(controller.microphone_->writer.commands(), process_end);
  if (controller.system_audio_)
    system_audio_end = request_audio_session_end(controller.system_audio_->writer.commands(), process_end);
  if (controller.input_) {
    if (auto ended = end_input_session(*controller.input_); !ended) failed(kInput, ended.error());
  }
  std::vector<ChannelStart> starts;
  if (controller.camera_) {
    auto ended = end_camera_session(*controller.camera_);
    if (!ended) {
      failed(kCamera, ended.error());
    } else {
      const auto& camera = controller.camera_->camera();
      const std::uint64_t received = camera ? camera->slot()->frames_received() : 0;
      log_notice(controller.log_, kSource,
                 "Session " + n + " camera finished. frames=" + std::to_string(ended->ticks) +
                     " received=" + std::to_string(received));
      // The camera's video begins with its first frame, which comes some
      // ticks after the session's time 0 when the camera had none yet.
      if (ended->first_frame_ms && *ended->first_frame_ms > session.media_start_ms + 1)
        starts.push_back({controller.description_.camera->channel, *ended->first_frame_ms});
    }
  }
  std::optional<std::uint64_t> dropped;
  {
    auto ended = end_display_session(*controller.display_);
    if (!ended) {
      failed(kVideo, ended.error());
    } else {
      dropped = ended->dropped;
      log_notice(controller.log_, kSource,
                 "Session " + n + " video finished. frames=" + std::to_string(ended->frames) +
                     " dropped=" + std::to_string(ended->dropped));
    }
  }
  if (controller.microphone_) {
    if (auto ended = wait_audio_session_end(std::move(microphone_end)); !ended) failed(kMicrophone, ended.error());
  }
  if (controller.system_audio_) {
    if (auto ended = wait_audio_session_end(std::move(system_audio_end)); !ended) failed(kSystemAudio, ended.error());
  }

  // A session ends where its picture does: a video cut short (a stopped
  // encoder, a full disk) must not leave the project longer than its
  // picture.
  controller.recorded_ms_ += process_end - session.process_start_ms;
  double session_end = process_end;
  const fs::path& folder = controller.config_.output_dir;
  const std::string playlist_name = "channel-1-display-" + n + ".m3u8";
  const fs::path playlist = folder / playlist_name;
  // A disk that filled while the encoder wrote its last frames leaves its
  // playlist unwritten or torn: the room set aside for finishing goes to
  // writing it anew from the whole segments, and the camera's likewise.
  bool repaired = false;
  std::vector<std::string> torn;
  if (!playlist_finished(playlist)) {
    release_finish_space(folder);
    auto finished = finish_torn_playlist(folder, playlist_name, torn);
    if (!finished) failed(kVideo, finished.error());
    repaired = finished && *finished;
  }
  if (controller.description_.camera) {
    const std::string camera_name =
        "channel-" + std::to_string(controller.description_.camera->channel) + "-camera-" + n + ".m3u8";
    if (fs::exists(folder / camera_name) && !playlist_finished(folder / camera_name)) {
      release_finish_space(folder);
      if (auto finished = finish_torn_playlist(folder, camera_name, torn); !finished) failed(kCamera, finished.error());
    }
  }
  for (const std::string& name : torn) log_warning(controller.log_, kSource, "Left out the torn segment " + name + ".");
  // Only a video whose encoder failed, or whose playlist had to be written
  // anew, can lack picture: one that ended well took every frame, the last
  // of them grabbed as the session ended.
  const double picture =
      dropped && !repaired ? process_end - session.media_start_ms : playlist_length_ms(playlist).value_or(0);
  if (session.media_start_ms + picture + kPictureShortfallToleranceMs < process_end) {
    session_end = std::max(session.process_start_ms, session.media_start_ms + picture);
    controller.picture_short_ = true;
    log_warning(controller.log_, kSource,
                "Session " + n + " holds " + plain_number(picture) + " ms of picture of the " +
                    plain_number(process_end - session.media_start_ms) + " ms grabbed; it ends there.");
  }
  controller.description_.sessions.push_back(SessionRecord{session.index, session.process_start_ms, session_end,
                                                           session.unix_start_ms,
                                                           unix_end - (process_end - session_end),
                                                           session.media_start_ms, std::move(starts), dropped});
  std::stable_sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  constexpr std::string_view kWorkerNames[] = {kMicrophoneKind, kSystemAudioKind, "input", "camera", "video"};
  for (const auto& [worker, error] : failures)
    log_error(controller.log_, kSource, std::string(kWorkerNames[worker]) + ": " + error.display());
  controller.state_ = RecorderState{};
  log_notice(controller.log_, kSource,
             "Session " + n + " ended. durationMs=" + plain_number(process_end - session.process_start_ms));
  if (auto written = write_recording_metadata(controller.description_, controller.config_.output_dir, kStatePartial);
      !written)
    log_warning(controller.log_, kSource, "Could not update metadata: " + written.error().display());
  if (failures.empty()) return {};
  controller.state_ = RecorderState::failed(failures.front().second.display());
  return fail(std::move(failures.front().second));
}

Result<void, RecordingError> pause_session(RecordingController& controller) {
  auto ended = end_session(controller);
  if (controller.display_)
    (void)prepare_display_session(*controller.display_, controller.description_.sessions.size(),
                                  controller.config_.output_dir);
  return ended;
}

void stop_all_workers(RecordingController& controller) {
  if (controller.display_) shutdown_display_recorder(*controller.display_);
  if (controller.cursor_) stop_cursor_recorder(*controller.cursor_);
  if (controller.input_) stop_input_recorder(*controller.input_);
  if (controller.microphone_) stop_microphone_recorder(*controller.microphone_);
  if (controller.system_audio_) stop_system_audio_recorder(*controller.system_audio_);
  if (controller.camera_) stop_camera_repeater(*controller.camera_);
}

double recorded_time_ms(const std::vector<SessionRecord>& sessions, const std::optional<ActiveSession>& running,
                        double now_ms) {
  double total = 0;
  for (const SessionRecord& session : sessions) total += session.process_end_ms - session.process_start_ms;
  if (running) total += now_ms - running->process_start_ms;
  return total;
}

void add_recording_marker(RecordingController& controller) {
  std::vector<SessionRecord> screen;
  for (const SessionRecord& session : controller.description_.sessions)
    screen.push_back(channel_session(session, kDisplayChannel));
  std::optional<ActiveSession> running = controller.running_;
  if (running) running->process_start_ms = running->media_start_ms;
  const double at = std::max(0.0, recorded_time_ms(screen, running, process_time_ms()));
  controller.markers_.push_back(at);
  log_notice(controller.log_, kSource, "Marker added at " + plain_number(at) + " ms");
}

std::vector<double> recording_markers(const RecordingController& controller) { return controller.markers_; }

RecorderState recorder_status(const RecordingController& controller) {
  // A grabber that died mid-session is noticed at once rather than at the
  // next pause.
  std::optional<std::string> failure =
      controller.display_ ? (controller.running_ ? poll_display_recorder(*controller.display_)
                                                 : controller.display_->last_error())
                          : std::nullopt;
  if (failure) return RecorderState::failed(std::move(*failure));
  return controller.state_;
}

void cancel_recording(std::unique_ptr<RecordingController> controller) {
  if (!controller) return;
  (void)end_session(*controller);
  stop_all_workers(*controller);
  controller->stopped_ = true;
  log_notice(controller->log_, kSource, "Recording cancelled; removing output directory.");
  std::error_code error;
  fs::remove_all(controller->config_.output_dir, error);
  controller->state_ = RecorderState{RecorderState::Kind::Cancelled, {}};
}

Result<RecordingMetadata, CompletionFailure> complete_recording(std::unique_ptr<RecordingController> controller) {
  if (!controller) return fail(CompletionFailure{RecordingError::invalid_config("no recording to complete"), std::nullopt});
  Result<void, RecordingError> ended;
  if (controller->state_.kind == RecorderState::Kind::Recording) ended = end_session(*controller);
  stop_all_workers(*controller);
  controller->stopped_ = true;
  const std::optional<std::string> failure = controller->display_->last_error();

  release_finish_space(controller->config_.output_dir);
  auto written = write_recording_metadata(controller->description_, controller->config_.output_dir, kStateComplete);
  if (!written) return fail(CompletionFailure{written.error(), std::nullopt});
  double total = 0;
  for (const auto& session : written->sessions) total += session.durationMs;
  log_notice(controller->log_, kSource,
             "Recording complete. sessions=" + std::to_string(written->sessions.size()) +
                 " durationMs=" + plain_number(total));
  std::optional<std::string> notice;
  if (controller->picture_short_) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The recording holds %.1f s of picture of the %.1f s recorded; it ends where its picture ends.",
                  total / 1000.0, controller->recorded_ms_ / 1000.0);
    notice = text;
  }
  if (!ended) return fail(CompletionFailure{ended.error(), *std::move(written), notice});
  if (failure) return fail(CompletionFailure{RecordingError::capture(*failure), *std::move(written), notice});
  if (notice)
    return fail(CompletionFailure{RecordingError::capture("the video holds less picture than the recording lasted"),
                                  *std::move(written), notice});
  controller->state_ = RecorderState{RecorderState::Kind::Finished, {}};
  return *std::move(written);
}

}  // namespace kr::recording
