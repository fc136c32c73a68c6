#include "core/jobs.hpp"

#include <algorithm>
#include <cstdlib>
#include <pthread.h>
#include <system_error>

#include "core/detached_threads.hpp"
#include "core/utf8.hpp"

namespace kr::core {
namespace {
thread_local std::string t_thread_name;

// How long the process's exit waits for detached threads still running.
constexpr auto kExitWait = std::chrono::seconds(3);

// The detached threads still running. When the process exits its statics
// (the log, the network library) are destroyed, and a detached thread still
// using them would crash the exit: so exit waits a while for them (an
// `atexit` handler, registered with the first of them, runs before the
// statics made before it are destroyed). Never destroyed itself, since a
// thread that outlasts the wait still counts itself out.
struct DetachedThreads {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
};

DetachedThreads& detached_threads() {
  static auto* threads = new DetachedThreads();
  return *threads;
}

bool wait_for_detached(std::chrono::milliseconds limit) {
  DetachedThreads& threads = detached_threads();
  std::unique_lock lock(threads.mutex);
  return threads.ended.wait_for(lock, limit, [&] { return threads.running == 0; });
}

void wait_at_exit() { (void)wait_for_detached(kExitWait); }

// One detached thread in the count, from its start until its body has ended.
class DetachedCount {
 public:
  DetachedCount() {
    static std::once_flag registered;
    std::call_once(registered, [] {
      std::atexit(wait_at_exit);
      // A forked child has none of its parent's threads, so it waits for
      // none; the count's lock is held across the fork so that the child's
      // copy is never left locked.
      pthread_atfork([] { detached_threads().mutex.lock(); }, [] { detached_threads().mutex.unlock(); },
                     [] {
                       detached_threads().running = 0;
                       detached_threads().mutex.unlock();
                     });
    });
    std::lock_guard lock(detached_threads().mutex);
    ++detached_threads().running;
  }
  ~DetachedCount() {
    DetachedThreads& threads = detached_threads();
    std::lock_guard lock(threads.mutex);
    if (--threads.running == 0) threads.ended.notify_all();
  }
  DetachedCount(const DetachedCount&) = delete;
  DetachedCount& operator=(const DetachedCount&) = delete;
};
// The GUI wake. Never destroyed: a job's thread may still close a channel
// while the process's statics go.
struct GuiWake {
  std::mutex mutex;
  std::function<void()> wake;
};

GuiWake& gui_wake() {
  static auto* wake = new GuiWake();
  return *wake;
}
}  // namespace

void set_gui_wake(std::function<void()> wake) {
  GuiWake& gui = gui_wake();
  std::lock_guard lock(gui.mutex);
  gui.wake = std::move(wake);
}

void wake_gui() {
  GuiWake& gui = gui_wake();
  std::lock_guard lock(gui.mutex);
  if (gui.wake) gui.wake();
}

double Progress::fraction() const {
  const auto t = total();
  if (t == 0) return 0.0;
  return std::clamp(static_cast<double>(done()) / static_cast<double>(t), 0.0, 1.0);
}

const std::string& current_thread_name() { return t_thread_name; }

void set_current_thread_name(std::string name) {
  const std::string os_name(utf8_prefix(name, 15));
  pthread_setname_np(pthread_self(), os_name.c_str());
  t_thread_name = std::move(name);
}

std::thread spawn_named(std::string name, std::function<void()> body) {
  return std::thread([name = std::move(name), body = std::move(body)]() mutable {
    set_current_thread_name(std::move(name));
    body();
  });
}

bool spawn_detached(std::string name, std::function<void()> body) {
  try {
    // Counted from before the thread starts, so that an exit right after
    // this call still waits for it; the count ends with the thread's body
    // (or here, when no thread could start).
    auto count = std::make_shared<DetachedCount>();
    spawn_named(std::move(name), [count = std::move(count), body = std::move(body)]() mutable {
      body();
      body = nullptr;
      count.reset();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool wait_for_detached_threads(std::chrono::milliseconds limit) { return wait_for_detached(limit); }

}  // namespace kr::core
