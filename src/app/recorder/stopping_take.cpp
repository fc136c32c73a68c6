#include "app/recorder/stopping_take.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include "core/free_name.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "recording/recording_controller.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::recorder"); }

using OwnedController = std::unique_ptr<recording::RecordingController>;

// The first of "<name> 2", "<name> 3", … beside `folder` that nothing holds.
fs::path free_sibling(const fs::path& folder) {
  const std::string name = folder.filename().string();
  std::error_code error;
  for (std::uint64_t n = 2;; ++n) {
    fs::path candidate = folder.parent_path() / core::numbered_name(name, n, "");
    if (!fs::exists(fs::symlink_status(candidate, error)) || n == 10'000) return candidate;
  }
}

// Runs `cancel`; the text of what it threw, if it did.
std::optional<std::string> run_cancel(OwnedController controller, const std::function<void(OwnedController)>& cancel) {
  try {
    cancel(std::move(controller));
    return std::nullopt;
  } catch (const std::exception& thrown) {
    return std::string("Stopping the last take failed: ") + thrown.what() + ".";
  } catch (...) {
    return std::string("Stopping the last take failed for an unknown reason.");
  }
}

}  // namespace

StoppingTake::StoppingTake(core::ReplyReceiver<TakeStopped> answer) : answer_(std::move(answer)) {}

StoppingTake::StoppingTake(StoppingTake&& other) noexcept
    : answer_(std::exchange(other.answer_, std::nullopt)), stopped_(std::exchange(other.stopped_, std::nullopt)) {}

StoppingTake& StoppingTake::operator=(StoppingTake&& other) noexcept {
  if (this == &other) return *this;
  wait();
  answer_ = std::exchange(other.answer_, std::nullopt);
  stopped_ = std::exchange(other.stopped_, std::nullopt);
  return *this;
}

StoppingTake::~StoppingTake() { wait(); }

bool StoppingTake::poll() {
  if (!answer_) return true;
  core::Received<TakeStopped> received = answer_->try_take();
  if (received.status == core::RecvStatus::Empty) return false;
  take(std::move(received.value));
  return true;
}

void StoppingTake::wait() {
  if (answer_) take(answer_->wait());
}

void StoppingTake::take(std::optional<TakeStopped> answer) {
  answer_.reset();
  if (!answer) answer = TakeStopped{.failure = "The thread that stops the last take ended without an answer."};
  stopped_ = std::move(answer);
}

TakeStopped stop_take(OwnedController controller, const std::function<void(OwnedController)>& cancel,
                      const fs::path& folder) {
  TakeStopped stopped;
  stopped.failure = run_cancel(std::move(controller), cancel);
  if (!folder.empty()) {
    std::error_code error;
    fs::remove_all(folder, error);
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(folder, ignored))) {
      if (!stopped.failure) {
        stopped.failure = "The last take's folder " + core::path_display(folder) + " could not be removed" +
                          (error ? ": " + error.message() + "." : ".");
      }
      stopped.folder_left = folder;
      stopped.free_folder = free_sibling(folder);
    }
  }
  if (stopped.failure) log()->error("{}", *stopped.failure);
  return stopped;
}

StoppingTake spawn_stop_take(OwnedController controller, std::function<void(OwnedController)> cancel, fs::path folder) {
  struct Job {
    OwnedController controller;
    std::function<void(OwnedController)> cancel;
    fs::path folder;
  };
  auto job = std::make_shared<Job>(Job{std::move(controller), std::move(cancel), std::move(folder)});
  auto [sender, receiver] = core::make_reply<TakeStopped>();
  auto shared_sender = std::make_shared<std::optional<core::ReplySender<TakeStopped>>>(std::move(sender));
  const bool started = core::spawn_detached("stop-take", [job, shared_sender] {
    (void)std::move(**shared_sender).send(stop_take(std::move(job->controller), job->cancel, job->folder));
    shared_sender->reset();
  });
  if (!started) {
    log()->error("could not start the thread that stops the last take; stopping it here");
    (void)std::move(**shared_sender).send(stop_take(std::move(job->controller), job->cancel, job->folder));
    shared_sender->reset();
  }
  return StoppingTake(std::move(receiver));
}

}  // namespace kr::app
