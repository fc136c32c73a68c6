#include "app/recorder/hud_frame.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/mic_meter.hpp"
#include "core/log.hpp"
#include "session/package_preview.hpp"
#include "app/recorder/prepare.hpp"
#include "app/recorder/recorder_start.hpp"
#include "app/recorder/stopping_take.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::recorder"); }

constexpr std::string_view kNoFinishAnswer = "the finishing thread ended without an answer";

hud_phase::Countdown countdown_of(std::uint64_t ms, std::chrono::steady_clock::time_point now) {
  return {ms, now + std::chrono::milliseconds(ms)};
}

bool camera_pending(const RecorderScreen& screen) {
  return screen.camera && (screen.camera->camera_opener || screen.camera->opens_after_last_take);
}

std::chrono::steady_clock::duration remaining(const hud_phase::Countdown& countdown,
                                              std::chrono::steady_clock::time_point now) {
  return std::max(countdown.deadline - now, std::chrono::steady_clock::duration::zero());
}

bool countdown_shows(const RecorderScreen& screen, const hud_phase::Countdown& countdown,
                     std::chrono::steady_clock::time_point now) {
  return (remaining(countdown, now).count() > 0 && countdown.duration_ms != 0) || camera_pending(screen) ||
         screen.stopping.has_value();
}

// The countdown's line: what it waits for once its time is over.
std::string countdown_text(const RecorderScreen& screen, bool counting) {
  if (!counting && screen.stopping) return std::string(kStoppingLastTakeText);
  if (!counting && camera_pending(screen)) return "Starting camera\u2026";
  return "Recording starts\u2026";
}

// Once the last take has stopped: a folder it left where this take records
// makes this take record beside it, and a camera that waited for it starts
// opening. The job has logged its failure.
void follow_stopping_take(RecorderScreen& screen) {
  if (!screen.stopping || !screen.stopping->poll()) return;
  const std::optional<TakeStopped>& stopped = screen.stopping->stopped();
  if (stopped && stopped->folder_left && *stopped->folder_left == screen.output_folder) {
    log()->warn("the new take records in {} instead", core::path_display(stopped->free_folder));
    screen.output_folder = stopped->free_folder;
  }
  screen.stopping.reset();
  if (screen.camera && screen.camera->opens_after_last_take) {
    std::string camera_id = *std::exchange(screen.camera->opens_after_last_take, std::nullopt);
    screen.camera->camera_opener = spawn_camera_opener(std::move(camera_id));
  }
}

// A take being started is cancelled in the background; the next take waits
// for it as for a take being stopped.
void cancel_start(RecorderScreen& screen) {
  if (!screen.starting) return;
  StartingTake starting = std::move(*screen.starting);
  screen.starting.reset();
  screen.stopping.emplace(std::move(starting).cancel());
}

// Leaves the screen for the picker: a take still being started is cancelled.
HudOutcome back_to_picker(RecorderScreen& screen, std::optional<std::string> message = std::nullopt) {
  cancel_start(screen);
  return hud_outcome::BackToPicker{std::move(message)};
}

// The nearest folder of `path` that exists (the recording folder is made by
// the recorder, its parents maybe too).
fs::path existing_folder(fs::path path) {
  std::error_code error;
  while (!path.empty() && !fs::is_directory(path, error)) {
    fs::path parent = path.parent_path();
    if (parent == path) break;
    path = std::move(parent);
  }
  return path;
}

// Whether the disk the take records onto lacks the room for
// `kLeastRoomSeconds` of it and what finishing needs; unknown counts as
// room.
bool too_little_room(const RecorderScreen& screen, const RecorderOps& ops) {
  if (!ops.free_bytes || !ops.bytes_per_second) return false;
  const std::optional<double> rate = ops.bytes_per_second(screen);
  if (!rate) return false;
  const std::optional<std::uint64_t> free = ops.free_bytes(existing_folder(screen.output_folder));
  if (!free) return false;
  const double needed = *rate * kLeastRoomSeconds + static_cast<double>(kDiskReserveBytes);
  if (static_cast<double>(*free) >= needed) return false;
  log()->warn("the disk of {} has {} bytes free, less than the {:.0f} that {:.0f} s of the take need; not starting",
              core::path_display(screen.output_folder), *free, needed, kLeastRoomSeconds);
  return true;
}

// During the countdown: starts starting the take once a frame has drawn the
// controls and no last take is being stopped, and gives it the camera once
// that has opened. A start that failed already gives its message.
std::optional<HudOutcome> follow_start(RecorderScreen& screen, hud_phase::Countdown& countdown,
                                       const RecorderOps& ops) {
  if (!screen.starting && !screen.stopping && countdown.frames_begun > 1) screen.starting.emplace(ops.start(screen));
  if (!screen.starting) return std::nullopt;
  if (!camera_pending(screen))
    screen.starting->give_camera(screen.camera ? screen.camera->camera : nullptr);
  if (!screen.starting->poll()) return std::nullopt;
  // The take does not run before it was let begin: this is a failure.
  auto answer = screen.starting->take_answer();
  screen.starting.reset();
  if (answer) {
    log()->error("the take began before its countdown was over; stopping it");
    screen.stopping.emplace(spawn_stop_take(std::move(*answer), ops.cancel, screen.output_folder));
    return hud_outcome::BackToPicker{};
  }
  return hud_outcome::BackToPicker{answer.error().text()};
}

// The countdown is over: the take may begin.
void begin_take(RecorderScreen& screen, const HudClock& clock, const RecorderOps& ops) {
  if (!screen.starting) screen.starting.emplace(ops.start(screen));
  screen.starting->give_camera(screen.camera ? screen.camera->camera : nullptr);
  const bool ready = screen.starting->ready();
  if (!ready) log()->info("the take was not ready when its countdown ended");
  screen.starting->begin();
  screen.phase = hud_phase::Starting{clock.now, ready};
}

// While the take begins: its answer makes the phase Running, or goes back
// with its failure.
std::optional<HudOutcome> follow_beginning(RecorderScreen& screen) {
  if (!screen.starting || !screen.starting->poll()) return std::nullopt;
  auto answer = screen.starting->take_answer();
  screen.starting.reset();
  if (!answer) return hud_outcome::BackToPicker{answer.error().text()};
  screen.phase = hud_phase::Running{std::move(*answer)};
  return hud_outcome::Continue{};
}

// Samples the dropped-frame count, keeping the last `kSkipNoticeMs` and the
// sample just before them.
void sample_skips(RecorderScreen& screen, const Controller* controller, const RecorderOps& ops) {
  if (!ops.frames_skipped) return;
  const double now = ops.now_ms();
  auto& samples = screen.skip_samples;
  samples.emplace_back(now, ops.frames_skipped(controller));
  while (samples.size() > 2 && samples[1].first <= now - kSkipNoticeMs) samples.pop_front();
}

// Whether more than `kSkipNoticeShare` of the frame rate's frames were
// skipped over the samples kept.
bool skipping_many(const RecorderScreen& screen) {
  const auto& samples = screen.skip_samples;
  if (samples.size() < 2) return false;
  const double span_ms = samples.back().first - samples.front().first;
  if (span_ms < kSkipNoticeLeastMs) return false;
  const std::uint64_t newest = samples.back().second;
  const double skipped = static_cast<double>(newest - std::min(newest, samples.front().second));
  return skipped > kSkipNoticeShare * kRecordingFps * span_ms / 1000.0;
}

// Takes the controller out of the phase, which becomes Finishing.
ControllerPtr take_controller(RecorderScreen& screen) {
  auto* running = std::get_if<hud_phase::Running>(&screen.phase);
  ControllerPtr controller = running ? std::move(running->controller) : nullptr;
  screen.phase = hud_phase::Finishing{};
  return controller;
}

// Hands the running take to the thread "stop-take", which stops it and
// removes its folder; the phase becomes Finishing.
void stop_take_in_background(RecorderScreen& screen, const RecorderOps& ops) {
  screen.stopping.emplace(spawn_stop_take(take_controller(screen), ops.cancel, screen.output_folder));
}

void start_finishing(RecorderScreen& screen, const RecorderOps& ops, std::chrono::steady_clock::time_point now) {
  auto* running = std::get_if<hud_phase::Running>(&screen.phase);
  FinishJob job;
  job.markers = ops.markers(running->controller.get());
  job.output_folder = screen.output_folder;
  job.device = screen.request.kind == SourceKind::Device;
  auto frames_left = ops.frames_to_finish ? ops.frames_to_finish(running->controller.get()) : nullptr;
  job.controller = take_controller(screen);
  screen.sessions.reset();
  screen.phase = hud_phase::Finishing{ops.finish(std::move(job)), std::move(frames_left), now};
}

// The time recorded in `sessions`, the running one up to now.
double recorded_ms(const RecordingSessions& sessions, const RecorderOps& ops) {
  double ms = 0;
  for (const auto& session : sessions.finished) ms += session.process_end_ms - session.process_start_ms;
  if (sessions.running_start_ms) ms += ops.now_ms() - *sessions.running_start_ms;
  return ms;
}

// Looks at the free space of the recording's disk, at most every
// kDiskCheckInterval, and follows how fast it shrinks.
void watch_disk(RecorderScreen& screen, const HudClock& clock, const RecorderOps& ops) {
  RecorderScreen::DiskWatch& disk = screen.disk;
  if (!ops.free_bytes || (disk.checked_at && clock.now - *disk.checked_at < kDiskCheckInterval)) return;
  const std::optional<std::uint64_t> free = ops.free_bytes(screen.output_folder);
  if (!free) return;
  if (disk.checked_at) {
    const double seconds = std::chrono::duration<double>(clock.now - *disk.checked_at).count();
    const double rate = std::max(0.0, (static_cast<double>(disk.free_bytes) - static_cast<double>(*free)) / seconds);
    // Smoothed over some seconds from nothing, so that the burst of a
    // recording's first frames does not stop it on a disk with room.
    disk.bytes_per_second = 0.9 * disk.bytes_per_second + 0.1 * rate;
  }
  disk.checked_at = clock.now;
  disk.free_bytes = *free;
}

// What finishing still writes, at the rate the recording fills the disk.
double disk_reserve(const RecorderScreen::DiskWatch& disk) {
  return std::max(static_cast<double>(kDiskReserveBytes), disk.bytes_per_second * kDiskReserveSeconds);
}

bool disk_full(const RecorderScreen::DiskWatch& disk) {
  return disk.checked_at && static_cast<double>(disk.free_bytes) <= disk_reserve(disk);
}

// The seconds of recording the disk still takes before it is full; none
// before the rate is known.
std::optional<double> disk_seconds_left(const RecorderScreen::DiskWatch& disk) {
  if (!disk.checked_at || disk.bytes_per_second <= 0) return std::nullopt;
  return std::max(0.0, (static_cast<double>(disk.free_bytes) - disk_reserve(disk)) / disk.bytes_per_second);
}

std::string disk_warning(double seconds) {
  if (seconds >= 60) return "Disk almost full: about " + std::to_string(static_cast<int>(seconds / 60)) + " min left";
  return "Disk almost full: about " + std::to_string(static_cast<int>(seconds)) + " s left";
}

std::optional<HudOutcome> take_finish_answer(RecorderScreen& screen, hud_phase::Finishing& finishing) {
  if (!finishing.answer) return std::nullopt;
  auto received = finishing.answer->try_take();
  if (received.status == core::RecvStatus::Empty) return std::nullopt;
  finishing.answer.reset();
  if (!received.value)
    return hud_outcome::BackToPicker{std::string(kFinishFailedPrefix) + std::string(kNoFinishAnswer)};
  FinishedRecording answer = std::move(*received.value);
  if (screen.disk.filled_at_ms) {
    std::string text = std::string(kDiskFullText) + ", so the recording stopped. The " +
                       hud_time_text(*screen.disk.filled_at_ms) + " recorded before it filled " +
                       (answer.package ? "are kept." : "could not be made a project.");
    if (answer.message) text.append("\n").append(*answer.message);
    answer.message = std::move(text);
  }
  if (answer.package) return hud_outcome::OpenPackage{std::move(*answer.package), std::move(answer.message)};
  return hud_outcome::BackToPicker{std::move(answer.message)};
}

void sample_level(RecorderScreen& screen, const Controller* controller, const HudClock& clock, const RecorderOps& ops) {
  if (clock.input_seconds - screen.last_level_sample < kLevelSampleSeconds) return;
  const std::optional<float> level = ops.microphone_level(controller);
  if (!level) return;
  screen.last_level_sample = clock.input_seconds;
  screen.level_history.push_back(audio::meter_fraction(*level));
  while (screen.level_history.size() > kHudLevelHistoryLength) screen.level_history.pop_front();
}

}  // namespace

float hud_half_width(HudViewKind kind, bool microphone) {
  switch (kind) {
    case HudViewKind::Countdown: return 148;
    case HudViewKind::Running: return microphone ? 134.5f : 123.5f;
    case HudViewKind::Finishing: return 150;
  }
  return 148;
}

std::string hud_time_text(double ms) {
  const auto seconds = static_cast<std::uint64_t>(std::floor(std::max(ms / 1000, 0.0)));
  const std::uint64_t rest = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string marker_hover_text(std::size_t markers) {
  std::string text = "Start a chapter here";
  if (markers > 0) text += " (" + std::to_string(markers) + " marked)";
  return text;
}

bool recording_finishing(const RecorderScreen& screen) {
  const auto* finishing = std::get_if<hud_phase::Finishing>(&screen.phase);
  return finishing && finishing->answer;
}

std::optional<HudOutcome> begin_hud_frame(RecorderScreen& screen, const HudClock& clock, const RecorderOps& ops) {
  if (!std::exchange(screen.disk.room_checked, true) && std::holds_alternative<hud_phase::Countdown>(screen.phase) &&
      too_little_room(screen, ops))
    return back_to_picker(screen, std::string(kDiskTooFullToStartText));
  follow_stopping_take(screen);
  if (screen.camera) {
    (void)poll_camera_opener(*screen.camera);
    if (screen.camera->camera_error) {
      std::string text = *std::exchange(screen.camera->camera_error, std::nullopt);
      return back_to_picker(screen, std::string(kCameraErrorPrefix) + text);
    }
  }
  if (auto* countdown = std::get_if<hud_phase::Countdown>(&screen.phase)) {
    if (std::exchange(countdown->counts_from_first_frame, false))
      countdown->deadline = clock.now + std::chrono::milliseconds(countdown->duration_ms);
    ++countdown->frames_begun;
    if (auto failed = follow_start(screen, *countdown, ops)) return failed;
    if (countdown_shows(screen, *countdown, clock.now)) return std::nullopt;
    if (countdown->frames_over++ < kFramesBeforeStart) return std::nullopt;
    begin_take(screen, clock, ops);
    return follow_beginning(screen);
  }
  if (std::holds_alternative<hud_phase::Starting>(screen.phase)) return follow_beginning(screen);
  if (auto* finishing = std::get_if<hud_phase::Finishing>(&screen.phase))
    return take_finish_answer(screen, *finishing);
  auto& running = std::get<hud_phase::Running>(screen.phase);
  watch_disk(screen, clock, ops);
  if (disk_full(screen.disk)) {
    screen.disk.filled_at_ms = recorded_ms(ops.sessions(running.controller.get()), ops);
    log()->warn("the recording's disk has {} bytes left; stopping the recording", screen.disk.free_bytes);
    start_finishing(screen, ops, clock.now);
    return hud_outcome::Continue{};
  }
  if (const auto status = ops.status(running.controller.get()); status.kind == recording::RecorderState::Kind::Failed) {
    log()->warn("the recorder failed while recording ({}); finishing what it recorded", status.failure);
    start_finishing(screen, ops, clock.now);
    return hud_outcome::Continue{};
  }
  if (std::exchange(screen.finish_asked, false)) {
    start_finishing(screen, ops, clock.now);
    return hud_outcome::Continue{};
  }
  screen.sessions = ops.sessions(running.controller.get());
  if (screen.request.microphone) sample_level(screen, running.controller.get(), clock, ops);
  sample_skips(screen, running.controller.get(), ops);
  return std::nullopt;
}

std::chrono::milliseconds hud_repaint_interval(const RecorderScreen& screen, const HudClock& clock) {
  const std::chrono::milliseconds usual(screen.request.microphone ? 50 : 100);
  const auto* countdown = std::get_if<hud_phase::Countdown>(&screen.phase);
  if (countdown == nullptr) return usual;
  if (countdown->frames_over > 0) return std::chrono::milliseconds(0);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(remaining(*countdown, clock.now));
  // Over, yet waiting for the camera or the last take: the usual pace.
  if (left.count() <= 0) return usual;
  return std::min(left, usual);
}

HudView hud_view(const RecorderScreen& screen, const HudClock& clock, const RecorderOps& ops) {
  HudView view;
  view.microphone = screen.request.microphone.has_value();
  view.status_message = screen.status_message;
  const auto* countdown = std::get_if<hud_phase::Countdown>(&screen.phase);
  const auto* starting = std::get_if<hud_phase::Starting>(&screen.phase);
  if ((countdown && countdown->frames_over > 0) || starting) {
    // Over: the bar as it records, before the take has begun.
    view.kind = HudViewKind::Running;
    view.time_text = hud_time_text(0);
    view.marker_hover = marker_hover_text(0);
    view.marker_badge = "0";
    if (starting && (!starting->ready_at_end || clock.now - starting->since >= kStartingNoticeAfter))
      view.starting_notice = std::string(kStartingText);
  } else if (countdown) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(remaining(*countdown, clock.now)).count();
    view.seconds_left = static_cast<std::uint64_t>((left + 999) / 1000);
    view.countdown_text = countdown_text(screen, left > 0);
  } else if (const auto* running = std::get_if<hud_phase::Running>(&screen.phase)) {
    view.kind = HudViewKind::Running;
    const Controller* controller = running->controller.get();
    view.paused = ops.status(controller).kind == recording::RecorderState::Kind::Paused;
    const double recorded = recorded_ms(screen.sessions.value_or(ops.sessions(controller)), ops);
    view.time_text = hud_time_text(recorded);
    if (const auto left = disk_seconds_left(screen.disk); left && *left < kDiskWarnSeconds && !view.status_message)
      view.status_message = disk_warning(*left);
    if (!view.status_message && recorded < kCaptureNoticeMs && ops.capture_notice)
      view.status_message = ops.capture_notice(controller);
    view.markers = ops.markers(controller).size();
    view.marker_badge = std::to_string(std::min<std::size_t>(view.markers, 99));
    view.marker_hover = marker_hover_text(view.markers);
    const auto& history = screen.level_history;
    for (std::size_t i = 0; i < kHudLevelHistoryLength; ++i) {
      const std::size_t back = kHudLevelHistoryLength - i;
      if (history.size() >= back) view.levels[i] = history[history.size() - back];
    }
    if (!view.paused && skipping_many(screen)) view.skip_notice = std::string(kFramesSkippedText);
  } else {
    view.kind = HudViewKind::Finishing;
    view.finishing_text = std::string(kFinishingText);
    const auto& finishing = std::get<hud_phase::Finishing>(screen.phase);
    const std::uint64_t left = finishing.frames_left ? finishing.frames_left->load(std::memory_order_relaxed) : 0;
    if (left > 0 && clock.now - finishing.started >= kFinishProgressAfter)
      view.finishing_text += " " + std::to_string(left) + (left == 1 ? " frame left" : " frames left");
  }
  view.half_width = hud_half_width(view.kind, view.microphone);
  return view;
}

HudOutcome act_on_hud_input(RecorderScreen& screen, const HudInput& input, const HudClock& clock,
                            const RecorderOps& ops) {
  if (std::holds_alternative<hud_phase::Countdown>(screen.phase)) {
    if (input.cancel_countdown || input.escape) return back_to_picker(screen);
    return hud_outcome::Continue{};
  }
  if (std::holds_alternative<hud_phase::Starting>(screen.phase)) {
    if (input.discard || input.finish || input.escape) return back_to_picker(screen);
    if (input.restart) {
      cancel_start(screen);
      hud_phase::Countdown again = countdown_of(kStartOverCountdownMs, clock.now);
      again.counts_from_first_frame = true;
      screen.phase = again;
    }
    return hud_outcome::Continue{};
  }
  auto* running = std::get_if<hud_phase::Running>(&screen.phase);
  if (running == nullptr) return hud_outcome::Continue{};
  Controller* controller = running->controller.get();
  if (input.pause) {
    const bool paused = ops.status(controller).kind == recording::RecorderState::Kind::Paused;
    auto done = paused ? ops.resume(controller) : ops.pause(controller);
    if (!done) screen.status_message = done.error().display();
  }
  if (input.marker) ops.add_marker(controller);
  if (input.discard) {
    stop_take_in_background(screen, ops);
    return hud_outcome::BackToPicker{};
  }
  if (input.restart) {
    stop_take_in_background(screen, ops);
    screen.level_history.clear();
    screen.sessions.reset();
    screen.skip_samples.clear();
    hud_phase::Countdown again = countdown_of(kStartOverCountdownMs, clock.now);
    again.counts_from_first_frame = true;
    screen.phase = again;
    return hud_outcome::Continue{};
  }
  if (input.finish || input.escape) start_finishing(screen, ops, clock.now);
  return hud_outcome::Continue{};
}

FinishedRecording finish_recording(FinishJob job, const FinishSteps& steps) {
  FinishedRecording answer;
  auto completed = steps.complete(std::move(job.controller));
  if (!completed) {
    answer.message = std::string(kFinishFailedPrefix) + completed.error().display();
    if (!completed.error().metadata) return answer;
  }
  const fs::path name = job.output_folder.filename();
  session::NewPackageOptions options;
  options.title = name.empty() ? std::string("Recording") : core::path_display(name);
  options.projects_dir = steps.projects_dir();
  options.markers = std::move(job.markers);
  options.auto_zoom = true;
  options.device_frame = job.device;
  auto package = steps.create_package(job.output_folder, options);
  if (!package) {
    answer.message = std::string(kPackageFailedPrefix) + package.error().chain();
    return answer;
  }
  steps.spawn_preview(package->path);
  answer.package = package->path;
  return answer;
}

core::ReplyReceiver<FinishedRecording> spawn_finish_recording(FinishJob job, FinishSteps steps) {
  auto [sender, receiver] = core::make_reply<FinishedRecording>();
  auto shared_job = std::make_shared<FinishJob>(std::move(job));
  const bool started = core::spawn_detached(
      "finish-recording", [sender = std::move(sender), shared_job, steps = std::move(steps)]() mutable {
        (void)std::move(sender).send(finish_recording(std::move(*shared_job), steps));
      });
  if (!started) log()->error("could not start the thread that finishes the recording");
  return std::move(receiver);
}

RecorderOps system_recorder_ops() {
  RecorderOps ops;
  ops.start = [](const RecorderScreen& screen) { return spawn_start_take(take_start_steps(screen)); };
  ops.bytes_per_second = [](const RecorderScreen& screen) { return recording_bytes_per_second(screen.request); };
  ops.status = [](const Controller* c) { return recording::recorder_status(*c); };
  ops.pause = [](Controller* c) { return recording::pause_session(*c); };
  ops.resume = [](Controller* c) { return recording::start_session(*c); };
  ops.add_marker = [](Controller* c) { recording::add_recording_marker(*c); };
  ops.markers = [](const Controller* c) { return recording::recording_markers(*c); };
  ops.sessions = [](const Controller* c) {
    RecordingSessions sessions;
    sessions.finished = c->description().sessions;
    if (c->running_session()) sessions.running_start_ms = c->running_session()->process_start_ms;
    return sessions;
  };
  ops.microphone_level = [](const Controller* c) { return c->microphone_level(); };
  ops.frames_skipped = [](const Controller* c) { return c->display().frames_dropped(); };
  ops.frames_to_finish = [](const Controller* c) { return c->display().frames_waiting_counter(); };
  ops.capture_notice = [](const Controller* c) { return c->display().capture_notice(); };
  ops.cancel = [](ControllerPtr c) { recording::cancel_recording(std::move(c)); };
  ops.finish = [](FinishJob job) { return spawn_finish_recording(std::move(job)); };
  ops.now_ms = [] { return recording::process_time_ms(); };
  ops.free_bytes = [](const fs::path& folder) -> std::optional<std::uint64_t> {
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  };
  return ops;
}

FinishSteps system_finish_steps() {
  FinishSteps steps;
  steps.complete = [](ControllerPtr c) { return recording::complete_recording(std::move(c)); };
  steps.create_package = [](const fs::path& folder, const session::NewPackageOptions& options) {
    return session::create_package(folder, options);
  };
  steps.spawn_preview = [](const fs::path& package) { session::spawn_package_preview(package); };
  steps.projects_dir = [] { return session::projects_dir(); };
  return steps;
}

}  // namespace kr::app
