#include "app/recorder/hud_frame.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "audio/mic_meter.hpp"
#include "core/log.hpp"
#include "session/package_preview.hpp"
#include "app/recorder/prepare.hpp"
#include "app/recorder/recorder_start.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::recorder"); }

constexpr std::string_view kNoFinishAnswer = "the finishing thread ended without an answer";

hud_phase::Countdown countdown_of(std::uint64_t ms, std::chrono::steady_clock::time_point now) {
  return {ms, now + std::chrono::milliseconds(ms)};
}

bool camera_pending(const RecorderScreen& screen) { return screen.camera && screen.camera->camera_opener; }

std::chrono::steady_clock::duration remaining(const hud_phase::Countdown& countdown,
                                              std::chrono::steady_clock::time_point now) {
  return std::max(countdown.deadline - now, std::chrono::steady_clock::duration::zero());
}

bool countdown_shows(const RecorderScreen& screen, const hud_phase::Countdown& countdown,
                     std::chrono::steady_clock::time_point now) {
  return (remaining(countdown, now).count() > 0 && countdown.duration_ms != 0) || camera_pending(screen);
}

std::optional<HudOutcome> start_after_countdown(RecorderScreen& screen, const RecorderOps& ops) {
  auto started = ops.start(screen);
  if (!started) return hud_outcome::BackToPicker{started.error().text()};
  screen.phase = hud_phase::Running{std::move(*started)};
  return hud_outcome::Continue{};
}

// Takes the controller out of the phase, which becomes Finishing.
ControllerPtr take_controller(RecorderScreen& screen) {
  auto* running = std::get_if<hud_phase::Running>(&screen.phase);
  ControllerPtr controller = running ? std::move(running->controller) : nullptr;
  screen.phase = hud_phase::Finishing{};
  return controller;
}

void start_finishing(RecorderScreen& screen, const RecorderOps& ops) {
  auto* running = std::get_if<hud_phase::Running>(&screen.phase);
  FinishJob job;
  job.markers = ops.markers(running->controller.get());
  job.output_folder = screen.output_folder;
  job.device = screen.request.kind == SourceKind::Device;
  job.controller = take_controller(screen);
  screen.sessions.reset();
  screen.phase = hud_phase::Finishing{ops.finish(std::move(job))};
}

std::optional<HudOutcome> take_finish_answer(hud_phase::Finishing& finishing) {
  if (!finishing.answer) return std::nullopt;
  auto received = finishing.answer->try_take();
  if (received.status == core::RecvStatus::Empty) return std::nullopt;
  finishing.answer.reset();
  if (!received.value)
    return hud_outcome::BackToPicker{std::string(kFinishFailedPrefix) + std::string(kNoFinishAnswer)};
  FinishedRecording answer = std::move(*received.value);
  if (answer.package) return hud_outcome::OpenPackage{std::move(*answer.package), std::move(answer.message)};
  return hud_outcome::BackToPicker{std::move(answer.message)};
}

void sample_level(RecorderScreen& screen, const Controller* controller, const HudClock& clock, const RecorderOps& ops) {
  if (clock.input_seconds - screen.last_level_sample < kLevelSampleSeconds) return;
  const std::optional<float> level = ops.microphone_level(controller);
  if (!level) return;
  screen.last_level_sample = clock.input_seconds;
  screen.level_history.push_back(audio::meter_fraction(*level));
  while (screen.level_history.size() > kLevelHistoryLength) screen.level_history.pop_front();
}

}  // namespace

float hud_half_width(HudViewKind kind, bool microphone) {
  switch (kind) {
    case HudViewKind::Countdown: return 148;
    case HudViewKind::Running: return microphone ? 134.5f : 123.5f;
    case HudViewKind::Finishing: return 78;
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
  if (screen.camera) {
    (void)poll_camera_opener(*screen.camera);
    if (screen.camera->camera_error) {
      std::string text = *std::exchange(screen.camera->camera_error, std::nullopt);
      return hud_outcome::BackToPicker{std::string(kCameraErrorPrefix) + text};
    }
  }
  if (auto* countdown = std::get_if<hud_phase::Countdown>(&screen.phase)) {
    if (countdown_shows(screen, *countdown, clock.now)) return std::nullopt;
    return start_after_countdown(screen, ops);
  }
  if (auto* finishing = std::get_if<hud_phase::Finishing>(&screen.phase)) return take_finish_answer(*finishing);
  auto& running = std::get<hud_phase::Running>(screen.phase);
  if (const auto status = ops.status(running.controller.get()); status.kind == recording::RecorderState::Kind::Failed) {
    log()->warn("the recorder failed while recording ({}); finishing what it recorded", status.failure);
    start_finishing(screen, ops);
    return hud_outcome::Continue{};
  }
  screen.sessions = ops.sessions(running.controller.get());
  if (screen.request.microphone) sample_level(screen, running.controller.get(), clock, ops);
  return std::nullopt;
}

HudView hud_view(const RecorderScreen& screen, const HudClock& clock, const RecorderOps& ops) {
  HudView view;
  view.microphone = screen.request.microphone.has_value();
  view.status_message = screen.status_message;
  if (const auto* countdown = std::get_if<hud_phase::Countdown>(&screen.phase)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(remaining(*countdown, clock.now)).count();
    view.seconds_left = static_cast<std::uint64_t>((left + 999) / 1000);
    view.countdown_text = camera_pending(screen) && left == 0 ? "Starting camera\u2026" : "Recording starts\u2026";
  } else if (const auto* running = std::get_if<hud_phase::Running>(&screen.phase)) {
    view.kind = HudViewKind::Running;
    const Controller* controller = running->controller.get();
    view.paused = ops.status(controller).kind == recording::RecorderState::Kind::Paused;
    const RecordingSessions sessions = screen.sessions.value_or(ops.sessions(controller));
    double ms = 0;
    for (const auto& session : sessions.finished) ms += session.process_end_ms - session.process_start_ms;
    if (sessions.running_start_ms) ms += ops.now_ms() - *sessions.running_start_ms;
    view.time_text = hud_time_text(ms);
    view.markers = ops.markers(controller).size();
    view.marker_badge = std::to_string(std::min<std::size_t>(view.markers, 99));
    view.marker_hover = marker_hover_text(view.markers);
    const auto& history = screen.level_history;
    for (std::size_t i = 0; i < kLevelHistoryLength; ++i) {
      const std::size_t back = kLevelHistoryLength - i;
      if (history.size() >= back) view.levels[i] = history[history.size() - back];
    }
  } else {
    view.kind = HudViewKind::Finishing;
  }
  view.half_width = hud_half_width(view.kind, view.microphone);
  return view;
}

HudOutcome act_on_hud_input(RecorderScreen& screen, const HudInput& input, const HudClock& clock,
                            const RecorderOps& ops) {
  if (std::holds_alternative<hud_phase::Countdown>(screen.phase)) {
    if (input.cancel_countdown || input.escape) return hud_outcome::BackToPicker{};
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
    ops.cancel(take_controller(screen));
    return hud_outcome::BackToPicker{};
  }
  if (input.restart) {
    ops.cancel(take_controller(screen));
    std::error_code ignored;
    fs::remove_all(screen.output_folder, ignored);
    screen.level_history.clear();
    screen.sessions.reset();
    screen.phase = countdown_of(kStartOverCountdownMs, clock.now);
    return hud_outcome::Continue{};
  }
  if (input.finish || input.escape) start_finishing(screen, ops);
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
  ops.start = [](const RecorderScreen& screen) { return start_recorder(screen); };
  ops.status = [](const Controller* c) { return recording::recorder_status(*c); };
  ops.pause = [](Controller* c) { return recording::end_session(*c); };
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
  ops.cancel = [](ControllerPtr c) { recording::cancel_recording(std::move(c)); };
  ops.finish = [](FinishJob job) { return spawn_finish_recording(std::move(job)); };
  ops.now_ms = [] { return recording::process_time_ms(); };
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
