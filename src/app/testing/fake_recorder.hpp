#pragma once
// A recorder that records nothing, for tests and benchmarks of the recording
// controls: its operations (`ops()`) change and read the fields below, and
// its start gives a null controller, which none of them touches. The cancel
// runs on the thread that stops the take; everything else on the caller's.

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
  std::optional<double> last_drop_ms;
  // What the capture cannot do here (the recorder's `capture_notice`).
  std::optional<std::string> capture_notice;
  std::shared_ptr<std::atomic<std::uint64_t>> frames_left = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::optional<std::string> start_error;
  std::optional<std::string> pause_error;
  int starts = 0;
  std::atomic<int> cancels{0};
  // Cancels begun and not ended; the starts that came while one ran.
  std::atomic<int> cancels_running{0};
  int starts_while_cancelling = 0;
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

  // Valid while the recorder lives.
  RecorderOps ops() {
    RecorderOps ops;
    ops.start = [this](const RecorderScreen&) -> Result<ControllerPtr> {
      ++starts;
      if (cancels_running.load() > 0) ++starts_while_cancelling;
      if (start_error) return tl::unexpected(Error{*start_error});
      return ControllerPtr{};
    };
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
    ops.last_frame_drop_ms = [this](const Controller*) { return last_drop_ms; };
    ops.frames_to_finish = [this](const Controller*) { return frames_left; };
    ops.capture_notice = [this](const Controller*) { return capture_notice; };
    ops.cancel = [this](ControllerPtr) {
      ++cancels_running;
      cancel_hold.change([](CancelHold& hold) { ++hold.begun; });
      (void)cancel_hold.wait_until([](const CancelHold& hold) { return !hold.held; });
      ++cancels;
      --cancels_running;
    };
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
