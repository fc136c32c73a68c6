#include "app/recorder/starting_take.hpp"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/log.hpp"
#include "recording/recording_controller.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::recorder"); }

constexpr std::string_view kNoStartThread = "could not start the thread that starts the recorder";

}  // namespace

// What the thread and the owner share, behind `mutex`.
struct StartingTake::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool camera_given = false;
  std::shared_ptr<recording::CameraRecorder> camera;
  bool go = false;
  bool cancelled = false;
  bool ready = false;
  // The thread has sent, or is sending, its answer: a cancel is too late
  // for it to see.
  bool answering = false;
};

namespace {

using Shared = StartingTake::Shared;

// The thread's side of one start.
class StartJob {
 public:
  StartJob(TakeStartSteps steps, std::shared_ptr<Shared> shared, core::ReplySender<Result<OwnedTake>> answer,
           core::ReplySender<TakeStopped> stopped)
      : steps_(std::move(steps)),
        shared_(std::move(shared)),
        answer_(std::move(answer)),
        stopped_(std::move(stopped)) {}

  void run() {
    Result<OwnedTake> opened = steps_.open();
    if (!opened) return answer(fail(std::move(opened).error()));
    OwnedTake take = std::move(*opened);

    std::shared_ptr<recording::CameraRecorder> camera;
    if (!wait_for([](const Shared& s) { return s.camera_given; }, &camera)) return stop(std::move(take));
    if (auto ready = steps_.ready(take, std::move(camera)); !ready) return abandon(std::move(take), ready.error());
    {
      std::lock_guard lock(shared_->mutex);
      shared_->ready = true;
    }
    if (!wait_for([](const Shared& s) { return s.go; }, nullptr)) return stop(std::move(take));
    if (auto begun = steps_.begin(take); !begun) return abandon(std::move(take), begun.error());
    answer(std::move(take));
  }

 private:
  // Waits until `done` or a cancel; false for a cancel. Takes the camera
  // out when asked to.
  template <class Done>
  bool wait_for(const Done& done, std::shared_ptr<recording::CameraRecorder>* camera) {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return shared_->cancelled || done(*shared_); });
    if (camera != nullptr) *camera = std::exchange(shared_->camera, nullptr);
    return !shared_->cancelled;
  }

  void abandon(OwnedTake take, const Error& failure) {
    if (take) steps_.cancel(std::move(take));
    answer(fail(failure));
  }

  // Answers, unless the owner cancelled meanwhile: then what the take holds
  // is stopped here.
  void answer(Result<OwnedTake> result) {
    bool cancelled = false;
    {
      std::lock_guard lock(shared_->mutex);
      cancelled = shared_->cancelled;
      shared_->answering = !cancelled;
    }
    if (cancelled) return stop(result ? std::move(*result) : nullptr);
    (void)std::move(answer_).send(std::move(result));
  }

  void stop(OwnedTake take) {
    TakeStopped stopped;
    if (take) stopped = stop_take(std::move(take), steps_.cancel, steps_.folder);
    (void)std::move(stopped_).send(std::move(stopped));
  }

  TakeStartSteps steps_;
  std::shared_ptr<Shared> shared_;
  core::ReplySender<Result<OwnedTake>> answer_;
  core::ReplySender<TakeStopped> stopped_;
};

// A stop that is over already, with nothing to tell.
StoppingTake stopped_already() {
  auto [sender, receiver] = core::make_reply<TakeStopped>();
  (void)std::move(sender).send(TakeStopped{});
  return StoppingTake(std::move(receiver));
}

}  // namespace

StartingTake::StartingTake(std::shared_ptr<Shared> shared, core::ReplyReceiver<Result<OwnedTake>> answer,
                           core::ReplyReceiver<TakeStopped> stopped, std::function<void(OwnedTake)> cancel,
                           fs::path folder)
    : shared_(std::move(shared)),
      answer_(std::move(answer)),
      stopped_(std::move(stopped)),
      cancel_(std::move(cancel)),
      folder_(std::move(folder)) {}

StartingTake& StartingTake::operator=(StartingTake&& other) noexcept {
  if (this == &other) return *this;
  if (shared_) (void)std::move(*this).cancel();
  shared_ = std::move(other.shared_);
  answer_ = std::exchange(other.answer_, std::nullopt);
  answered_ = std::exchange(other.answered_, std::nullopt);
  stopped_ = std::exchange(other.stopped_, std::nullopt);
  cancel_ = std::move(other.cancel_);
  folder_ = std::move(other.folder_);
  return *this;
}

StartingTake::~StartingTake() {
  if (shared_) (void)std::move(*this).cancel();
}

void StartingTake::give_camera(std::shared_ptr<recording::CameraRecorder> camera) {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->camera_given) return;
    shared_->camera_given = true;
    shared_->camera = std::move(camera);
  }
  shared_->changed.notify_all();
}

void StartingTake::begin() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->go = true;
  }
  shared_->changed.notify_all();
}

bool StartingTake::ready() const {
  if (!shared_) return false;
  std::lock_guard lock(shared_->mutex);
  return shared_->ready;
}

bool StartingTake::poll() {
  if (answered_) return true;
  if (!answer_) return false;
  core::Received<Result<OwnedTake>> received = answer_->try_take();
  if (received.status == core::RecvStatus::Empty) return false;
  answer_.reset();
  answered_ = received.value ? std::move(*received.value) : Result<OwnedTake>(fail_with(std::string(kNoStartThread)));
  return true;
}

Result<OwnedTake> StartingTake::take_answer() {
  if (!answered_) return fail_with(std::string(kNoStartThread));
  Result<OwnedTake> answer = std::move(*answered_);
  // The start is over: the owner has what it gave.
  answered_.reset();
  shared_.reset();
  return answer;
}

StoppingTake StartingTake::cancel() && {
  std::shared_ptr<Shared> shared = std::move(shared_);
  if (!shared) return stopped_already();
  bool too_late = false;
  {
    std::lock_guard lock(shared->mutex);
    too_late = shared->answering;
    shared->cancelled = true;
  }
  shared->changed.notify_all();
  if (!too_late) return StoppingTake(std::move(*stopped_));
  // The answer is on its way, or here: the take it carries is stopped like
  // one that ran.
  if (!answered_ && answer_) {
    std::optional<Result<OwnedTake>> answer = answer_->wait();
    answered_ = answer ? std::move(*answer) : Result<OwnedTake>(fail_with(std::string(kNoStartThread)));
  }
  answer_.reset();
  Result<OwnedTake> answer = std::move(*answered_);
  answered_.reset();
  if (!answer) return stopped_already();
  return spawn_stop_take(std::move(*answer), cancel_, folder_);
}

StartingTake spawn_start_take(TakeStartSteps steps) {
  auto shared = std::make_shared<Shared>();
  auto [answer_sender, answer_receiver] = core::make_reply<Result<OwnedTake>>();
  auto [stopped_sender, stopped_receiver] = core::make_reply<TakeStopped>();
  std::function<void(OwnedTake)> cancel = steps.cancel;
  fs::path folder = steps.folder;
  auto job = std::make_shared<StartJob>(std::move(steps), shared, std::move(answer_sender), std::move(stopped_sender));
  if (!core::spawn_detached("start-take", [job] { job->run(); }))
    log()->error("{}", kNoStartThread);
  return StartingTake(std::move(shared), std::move(answer_receiver), std::move(stopped_receiver), std::move(cancel),
                      std::move(folder));
}

}  // namespace kr::app
