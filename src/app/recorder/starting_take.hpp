#pragma once
// A take being started off the GUI thread. Starting a recorder takes
// seconds on a busy computer (the input hook, the cursor pictures, the sound
// devices, the encoders, the folder), so the recording screen starts it on
// the thread "start-take" as its countdown begins, and the countdown's end
// only lets it begin: its first session then needs no more than the first
// grab. The thread runs the steps of `TakeStartSteps` in order:
//   1. `open`: the recorder with every worker started, and no session;
//   2. once the screen has given it the camera (`give_camera`, none for a
//      take without one), `ready`: the camera's worker, and the first
//      session's encoders started ahead of it;
//   3. once the screen says so (`begin`, at the countdown's end), `begin`:
//      the first session, whose first frame is kept before it returns.
// Then it answers with the running take, or with the first step's failure
// (once what the take held is stopped and its folder removed).
//
// A cancel (`cancel`) may come at any point: the thread stops what it
// started and removes the folder, and the `StoppingTake` it gives tells when
// that is done, so that the next take waits for the devices and the folder
// (app/recorder/stopping_take.hpp). One that comes after the answer stops
// the take it carried on the thread "stop-take" instead.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "app/recorder/stopping_take.hpp"

namespace kr::recording {
class CameraRecorder;
class RecordingController;
}  // namespace kr::recording

namespace kr::app {

using OwnedTake = std::unique_ptr<recording::RecordingController>;

// What the thread runs; each step blocks. Failures are the texts the
// recording screen shows. `ready` and `begin` end a take they failed on
// (its folder removed) and leave it null; one they leave is cancelled.
struct TakeStartSteps {
  std::function<Result<OwnedTake>()> open;
  std::function<Result<void>(OwnedTake& take, std::shared_ptr<recording::CameraRecorder> camera)> ready;
  std::function<Result<void>(OwnedTake& take)> begin;
  // Stops a take and removes its folder (`RecorderOps::cancel`).
  std::function<void(OwnedTake take)> cancel;
  // The take's folder, removed when it is cancelled.
  std::filesystem::path folder;
};

// The owner's end of a take being started. Move-only; dropping it cancels
// the start and waits until the thread has stopped what it started (only
// for a program that closes: the recording screen hands a start it leaves
// to `cancel`).
class StartingTake {
 public:
  StartingTake(StartingTake&& other) noexcept = default;
  StartingTake& operator=(StartingTake&& other) noexcept;
  StartingTake(const StartingTake&) = delete;
  StartingTake& operator=(const StartingTake&) = delete;
  ~StartingTake();

  // Hands the thread the camera it records (none for a take without one);
  // the first call counts.
  void give_camera(std::shared_ptr<recording::CameraRecorder> camera);
  // Lets the thread begin the first session as soon as it is ready.
  void begin();
  // Whether the thread has done everything before the first session (and
  // waits for `begin`, or has begun).
  bool ready() const;
  // Never blocks: true once the thread has answered; the answer is then in
  // `take_answer`.
  bool poll();
  // The answer once `poll` gave true: the running take, or why it did not
  // start. Taken once; the start is then over, and dropping the handle does
  // nothing.
  Result<OwnedTake> take_answer();
  // Cancels the start: see the file comment. Never blocks.
  StoppingTake cancel() &&;

  struct Shared;

 private:
  friend StartingTake spawn_start_take(TakeStartSteps steps);
  StartingTake(std::shared_ptr<Shared> shared, core::ReplyReceiver<Result<OwnedTake>> answer,
               core::ReplyReceiver<TakeStopped> stopped, std::function<void(OwnedTake)> cancel,
               std::filesystem::path folder);

  std::shared_ptr<Shared> shared_;
  std::optional<core::ReplyReceiver<Result<OwnedTake>>> answer_;
  std::optional<Result<OwnedTake>> answered_;
  std::optional<core::ReplyReceiver<TakeStopped>> stopped_;
  std::function<void(OwnedTake)> cancel_;
  std::filesystem::path folder_;
};

// Starts `steps` on the thread "start-take". When no thread can start, the
// answer is the failure "could not start the thread that starts the
// recorder".
StartingTake spawn_start_take(TakeStartSteps steps);

}  // namespace kr::app
