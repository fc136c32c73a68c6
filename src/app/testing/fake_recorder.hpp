#pragma once
// A recorder that records nothing, for tests and benchmarks of the recording
// controls: its operations (`ops()`) change and read the fields below, and
// its start gives a null controller, which none of them touches. The start's
// steps run on the thread "start-take" and the cancel on the thread that
// stops the take; everything else on the caller's.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/jobs.hpp"
#include "core/testing/watched.hpp"
#include "app/recorder/hud_frame.hpp"

namespace kr::app::testing {

// A recorder that records nothing: the screen's calls change its fields.
struct FakeRecorder {
  recording::RecorderState state{recording::RecorderState::Kind::Recording, {}};
  std::vector<double> markers;
  RecordingSessions sessions{{}, 0.0};
  double now_ms = 0;
  std::optional<float> level;
  // The free space of the recording's disk; none: not known.
  std::optional<std::uint64_t> free_bytes;
  std::uint64_t frames_skipped = 0;
  // What the capture cannot do here (the recorder's `capture_notice`).
  std::optional<std::string> capture_notice;
  std::shared_ptr<std::atomic<std::uint64_t>> frames_left = std::make_shared<std::atomic<std::uint64_t>>(0);
  // The start's failures: at its slow opening, or as its session begins.
  std::optional<std::string> start_error;
  std::optional<std::string> begin_error;
  std::optional<std::string> pause_error;
  // Starts opened, and sessions begun (a take that runs).
  std::atomic<int> opens{0};
  std::atomic<int> starts{0};
  // What would write a second; none: not known.
  std::optional<double> bytes_per_second;
  std::atomic<int> cancels{0};
  // Cancels begun and not ended; the starts that came while one ran.
  std::atomic<int> cancels_running{0};
  std::atomic<int> starts_while_cancelling{0};
  // The start's opening and its first session wait while held (at most the
  // overall wait limit): a slow start on a busy computer. `reached` counts
  // the steps that came to the gate.
  struct Gate {
    bool held = false;
    int reached = 0;
  };
  kr::test::Watched<Gate> open_gate;
  kr::test::Watched<Gate> begin_gate;
  static void hold(kr::test::Watched<Gate>& gate) {
    gate.change([](Gate& g) { g.held = true; });
  }
  static void release(kr::test::Watched<Gate>& gate) {
    gate.change([](Gate& g) { g.held = false; });
  }
  static bool wait_until_reached(kr::test::Watched<Gate>& gate, int n) {
    return gate.wait_until([n](const Gate& g) { return g.reached >= n; });
  }
  static void pass(kr::test::Watched<Gate>& gate) {
    gate.change([](Gate& g) { ++g.reached; });
    (void)gate.wait_until([](const Gate& g) { return !g.held; });
  }
  // Cancels are held from `hold_cancels` until `release_cancels` (at most
  // the overall wait limit, so that a screen that waits for its cancel fails
  // its test instead of hanging it): a slow stop of the old take.
  struct CancelHold {
    bool held = false;
    int begun = 0;
  };
  kr::test::Watched<CancelHold> cancel_hold;

  void hold_cancels() {
    cancel_hold.change([](CancelHold& hold) { hold.held = true; });
  }
  void release_cancels() {
    cancel_hold.change([](CancelHold& hold) { hold.held = false; });
  }
  // Waits until `n` cancels have begun.
  bool wait_until_cancels_begun(int n) {
    return cancel_hold.wait_until([n](const CancelHold& hold) { return hold.begun >= n; });
  }
  std::optional<FinishJob> finish_job;
  std::optional<core::ReplySender<FinishedRecording>> finish_reply;

  void cancel_take(ControllerPtr) {
    ++cancels_running;
    cancel_hold.change([](CancelHold& hold) { ++hold.begun; });
    (void)cancel_hold.wait_until([](const CancelHold& hold) { return !hold.held; });
    ++cancels;
    --cancels_running;
  }

  // Valid while the recorder lives (and every start it made has ended).
  RecorderOps ops() {
    RecorderOps ops;
    ops.start = [this](const RecorderScreen& screen) {
      TakeStartSteps steps;
      steps.folder = screen.output_folder;
      steps.open = [this]() -> Result<OwnedTake> {
        pass(open_gate);
        ++opens;
        if (cancels_running.load() > 0) ++starts_while_cancelling;
        if (start_error) return tl::unexpected(Error{*start_error});
        return OwnedTake{};
      };
      steps.ready = [](OwnedTake&, std::shared_ptr<recording::CameraRecorder>) -> Result<void> { return {}; };
      steps.begin = [this](OwnedTake&) -> Result<void> {
        pass(begin_gate);
        if (begin_error) return tl::unexpected(Error{*begin_error});
        ++starts;
        return {};
      };
      steps.cancel = [this](OwnedTake take) { cancel_take(std::move(take)); };
      return spawn_start_take(std::move(steps));
    };
    ops.bytes_per_second = [this](const RecorderScreen&) { return bytes_per_second; };
    ops.status = [this](const Controller*) { return state; };
    ops.pause = [this](Controller*) -> Result<void, recording::RecordingError> {
      if (pause_error) return tl::unexpected(recording::RecordingError::capture(*pause_error));
      state.kind = recording::RecorderState::Kind::Paused;
      return {};
    };
    ops.resume = [this](Controller*) -> Result<void, recording::RecordingError> {
      state.kind = recording::RecorderState::Kind::Recording;
      return {};
    };
    ops.add_marker = [this](Controller*) { markers.push_back(now_ms); };
    ops.markers = [this](const Controller*) { return markers; };
    ops.sessions = [this](const Controller*) { return sessions; };
    ops.microphone_level = [this](const Controller*) { return level; };
    ops.frames_skipped = [this](const Controller*) { return frames_skipped; };
    ops.frames_to_finish = [this](const Controller*) { return frames_left; };
    ops.capture_notice = [this](const Controller*) { return capture_notice; };
    ops.cancel = [this](ControllerPtr take) { cancel_take(std::move(take)); };
    ops.finish = [this](FinishJob job) {
      finish_job = std::move(job);
      auto [sender, receiver] = core::make_reply<FinishedRecording>();
      finish_reply.emplace(std::move(sender));
      return std::move(receiver);
    };
    ops.now_ms = [this] { return now_ms; };
    ops.free_bytes = [this](const std::filesystem::path&) { return free_bytes; };
    return ops;
  }
};

}  // namespace kr::app::testing
