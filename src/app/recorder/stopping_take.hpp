#pragma once
// A take being stopped off the GUI thread. Start over and delete hand the
// old take's controller to the thread "stop-take", which stops it (the
// grabber, the encoder, the sound and camera captures, each waited for) and
// removes its folder: on a busy machine that takes seconds, which would
// freeze the recording bar on the GUI thread.
//
// There is one handle per job and one owner at a time: the recording screen
// (`RecorderScreen::stopping`), or the App between a delete and the next
// recording screen. The next take starts only once `poll` has seen the job
// end, so that two takes never hold one device or one folder.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/jobs.hpp"

namespace kr::recording {
class RecordingController;
}

namespace kr::app {

// What stopping a take gave.
struct TakeStopped {
  // Why the take did not stop cleanly, as a sentence; none when it did.
  std::optional<std::string> failure;
  // The take's folder, when it could not be removed and is still there,
  // and a free folder beside it for the next take to record in instead.
  std::optional<std::filesystem::path> folder_left;
  std::filesystem::path free_folder;
};

// The owner's end of a take being stopped. Move-only; dropping it (or
// assigning over it) waits until the job has ended, so that no job outlives
// its owner and a program that closes meanwhile lets the take stop whole.
class StoppingTake {
 public:
  explicit StoppingTake(core::ReplyReceiver<TakeStopped> answer);
  StoppingTake(StoppingTake&& other) noexcept;
  StoppingTake& operator=(StoppingTake&& other) noexcept;
  StoppingTake(const StoppingTake&) = delete;
  StoppingTake& operator=(const StoppingTake&) = delete;
  ~StoppingTake();

  // Never blocks: true once the job has ended (its answer, if it gave one,
  // is then in `stopped`).
  bool poll();
  // Blocks until the job has ended.
  void wait();
  // The job's answer once it has ended; a job that ended without one
  // (it could not run) gives a failure.
  const std::optional<TakeStopped>& stopped() const { return stopped_; }

 private:
  void take(std::optional<TakeStopped> answer);

  std::optional<core::ReplyReceiver<TakeStopped>> answer_;  // none once ended
  std::optional<TakeStopped> stopped_;
};

// Stops `controller` with `cancel` (blocking: `RecorderOps::cancel`), then
// removes `folder` (none left behind is no error), blocking. A cancel that
// throws or a folder that stays is a failure, which is logged; for a folder
// that stays the answer names a free sibling ("<name> 2", "<name> 3", …).
TakeStopped stop_take(std::unique_ptr<recording::RecordingController> controller,
                      const std::function<void(std::unique_ptr<recording::RecordingController>)>& cancel,
                      const std::filesystem::path& folder);

// Starts `stop_take` on the thread "stop-take". When no thread can start,
// the take is stopped here, blocking, so that it never keeps running.
StoppingTake spawn_stop_take(std::unique_ptr<recording::RecordingController> controller,
                             std::function<void(std::unique_ptr<recording::RecordingController>)> cancel,
                             std::filesystem::path folder);

}  // namespace kr::app
