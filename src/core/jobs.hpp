#pragma once
// Background jobs: channels that a job sends on and the GUI polls each frame,
// one-shot replies, cancel flags, progress values and named threads.
//
// A receiver always tells a value from silence and from a closed channel:
// once every sender is gone (dropped without sending, or after sending), the
// receiver sees Closed after the last queued value.
//
// The GUI sleeps between frames until input comes or something wakes it, and
// polls the channels of its jobs in its frames: a channel it polls wakes it
// itself (`Wakes`), through the process's GUI wake, so that a job's report is
// seen at once whichever job sends it, and no job has to remember to ask.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kr::core {

enum class RecvStatus { Value, Empty, Closed };

// Whom a channel wakes when its job reports.
enum class Wakes : std::uint8_t {
  // The GUI, on every value sent and when the channel closes (the last
  // sender gone): for the reports the GUI shows or applies as they come.
  GuiOnEveryValue,
  // The GUI only when the channel closes: for a job's progress sent many
  // times a second, which the GUI shows at its own pace (its frame asks for
  // the next while the job runs), while the job's end is seen at once.
  GuiWhenClosed,
  // Nobody: a channel between worker threads.
  Nobody,
};

// The process's GUI wake: a call safe from any thread, without waiting for
// the GUI, that makes it draw a frame soon. The window sets it while it
// lives (and sets none as it goes); without one a wake does nothing (no GUI,
// as in tests). Channels call it as their `Wakes` says.
void set_gui_wake(std::function<void()> wake);
void wake_gui();

template <class T>
struct Received {
  RecvStatus status = RecvStatus::Empty;
  std::optional<T> value;  // set when status is Value
};

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  int senders = 1;
  bool receiver_alive = true;
  Wakes wakes = Wakes::GuiOnEveryValue;
};
}  // namespace detail

template <class T>
class Sender;
template <class T>
class Receiver;

// A channel that wakes as `wakes` says: the GUI on every value by default.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(Wakes wakes = Wakes::GuiOnEveryValue);

// The sending end of an unbounded channel. Copies share the channel; the
// channel closes when the last copy is destroyed. Sending and closing wake
// the GUI as the channel's `Wakes` says (not once the receiver is gone).
template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Queues a value. False when the receiver is gone (the value is dropped).
  bool send(T value) const {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->ready.notify_one();
    if (state_->wakes == Wakes::GuiOnEveryValue) wake_gui();
    return true;
  }

  // True while the receiving end exists.
  bool receiver_alive() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_alive;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(Wakes wakes);
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  void release() {
    if (!state_) return;
    bool wake = false;
    {
      std::lock_guard lock(state_->mutex);
      wake = --state_->senders == 0 && state_->receiver_alive && state_->wakes != Wakes::Nobody;
    }
    state_->ready.notify_all();
    state_.reset();
    if (wake) wake_gui();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

// The receiving end of a channel; move-only.
template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    release();
    state_ = std::move(other.state_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // Never blocks: the next value, Empty while senders remain, or Closed.
  Received<T> try_recv() {
    std::lock_guard lock(state_->mutex);
    return take_locked();
  }

  // Blocks until a value arrives or the channel closes.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take_locked().value;
  }

  // Blocks for at most `timeout`.
  template <class Rep, class Period>
  Received<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait_for(lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take_locked();
  }

  // Everything queued now, without blocking.
  std::vector<T> drain() {
    std::lock_guard lock(state_->mutex);
    std::vector<T> out(std::make_move_iterator(state_->queue.begin()),
                       std::make_move_iterator(state_->queue.end()));
    state_->queue.clear();
    return out;
  }

  // True once every sender is gone and nothing is queued.
  bool closed() {
    std::lock_guard lock(state_->mutex);
    return state_->queue.empty() && state_->senders == 0;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(Wakes wakes);
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Received<T> take_locked() {
    Received<T> r;
    if (!state_->queue.empty()) {
      r.status = RecvStatus::Value;
      r.value = std::move(state_->queue.front());
      state_->queue.pop_front();
    } else {
      r.status = state_->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty;
    }
    return r;
  }
  void release() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->queue.clear();
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(Wakes wakes) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->wakes = wakes;
  return {Sender<T>(state), Receiver<T>(state)};
}

// A one-shot reply: the sender sends at most one value; a receiver whose
// sender was dropped without sending sees Closed.
template <class T>
class ReplySender {
 public:
  explicit ReplySender(Sender<T> sender) : sender_(std::move(sender)) {}
  // Sends the reply and closes. False when the receiver is gone.
  bool send(T value) && {
    const bool ok = sender_ && sender_->send(std::move(value));
    sender_.reset();
    return ok;
  }

 private:
  std::optional<Sender<T>> sender_;
};

template <class T>
class ReplyReceiver {
 public:
  explicit ReplyReceiver(Receiver<T> receiver) : receiver_(std::move(receiver)) {}
  // Value once the reply came, Empty while it may still come, Closed when the
  // sender went away without replying (or the reply was already taken).
  Received<T> try_take() { return receiver_.try_recv(); }
  // Blocks until the reply or the sender's end; nullopt when none came.
  std::optional<T> wait() { return receiver_.recv(); }

 private:
  Receiver<T> receiver_;
};

// A reply that wakes as `wakes` says: the GUI by default, when it comes or
// its sender goes without it.
template <class T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply(Wakes wakes = Wakes::GuiOnEveryValue) {
  auto [tx, rx] = make_channel<T>(wakes);
  return {ReplySender<T>(std::move(tx)), ReplyReceiver<T>(std::move(rx))};
}

// A cancel flag shared between a job and the screen that started it.
class CancelFlag {
 public:
  CancelFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void cancel() const { flag_->store(true, std::memory_order_relaxed); }
  bool is_cancelled() const { return flag_->load(std::memory_order_relaxed); }
  // The flag itself, for operations that take a plain atomic.
  const std::atomic<bool>& flag() const { return *flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

// A progress value shared between a job and its screen: work done out of a
// total (both in the job's own unit, such as bytes).
class Progress {
 public:
  Progress() : state_(std::make_shared<State>()) {}
  void set_total(std::uint64_t total) const { state_->total.store(total, std::memory_order_relaxed); }
  void set_done(std::uint64_t done) const { state_->done.store(done, std::memory_order_relaxed); }
  void add_done(std::uint64_t delta) const { state_->done.fetch_add(delta, std::memory_order_relaxed); }
  std::uint64_t done() const { return state_->done.load(std::memory_order_relaxed); }
  std::uint64_t total() const { return state_->total.load(std::memory_order_relaxed); }
  // done / total clamped to 0..1; 0 while the total is unknown.
  double fraction() const;

 private:
  struct State {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
  };
  std::shared_ptr<State> state_;
};

// Starts `body` on a new thread named `name`. The operating system's name is
// cut to 15 bytes (at a character boundary); the full name is kept for logs.
std::thread spawn_named(std::string name, std::function<void()> body);

// Starts `body` on a detached thread named `name`. False when the system
// cannot start a thread: `body` is then destroyed without running, so what it
// holds (a channel's sender, a shared counter) is released at once.
bool spawn_detached(std::string name, std::function<void()> body);

// The full name of the calling thread ("main" for the first thread, "" for
// threads not started by spawn_named).
const std::string& current_thread_name();
void set_current_thread_name(std::string name);

}  // namespace kr::core
