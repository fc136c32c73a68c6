// The termination watch on Linux: the signal handler only sets a flag and
// writes a byte into a pipe (both safe inside a handler); the watch's thread
// reads the pipe and calls back outside the handler. The watchdog, a
// detached thread that ends the process when the program does not answer or
// end in time, is started with the watch and waits on a semaphore that the
// handler posts on the first signal: a program whose thread is stuck may
// hold any lock (the allocator's, the loader's that starting a thread needs),
// so nothing between the signal and the end starts a thread or allocates.

#include "platform/termination.hpp"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "core/jobs.hpp"
#include "core/posix_file.hpp"

namespace kr::platform {
namespace {

constexpr std::array<int, 2> kSignals{SIGTERM, SIGINT};

// What the handler reaches: no lock, no allocation.
std::atomic<bool> g_requested{false};
std::atomic<int> g_wake_fd{-1};
// The first signal that came (0 before any), and when (the monotonic
// clock's nanoseconds): the watchdog's limits count from then, whenever
// its thread gets to run.
std::atomic<int> g_first_signal{0};
std::atomic<std::int64_t> g_first_signal_ns{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<std::int64_t>::is_always_lock_free);

// Whether the program has taken a request (take_request gave true), and
// whether the watchdog runs: both for the life of the process.
std::atomic<bool> g_taken{false};
std::atomic<bool> g_watchdog_started{false};
// Posted by the handler on the first signal once the watchdog waits on it.
sem_t g_signalled;
std::atomic<bool> g_watchdog_waits{false};

void on_signal(int signal) {
  const int saved = errno;
  int none = 0;
  if (g_first_signal.compare_exchange_strong(none, signal)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);  // safe in a handler
    g_first_signal_ns.store(std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
    if (g_watchdog_waits.load()) (void)::sem_post(&g_signalled);  // safe in a handler
  }
  g_requested.store(true);
  if (const int fd = g_wake_fd.load(); fd >= 0) {
    const char byte = 1;
    (void)!::write(fd, &byte, 1);  // a full pipe already holds a wake-up
  }
  errno = saved;
}

[[noreturn]] void end_process(int signal, std::chrono::steady_clock::time_point asked,
                              std::chrono::milliseconds limit, const char* why) {
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  // Put together without allocating (see above).
  std::array<char, 256> line{};
  char* at = line.data();
  char* const last = line.data() + line.size();
  const auto put = [&](std::string_view text) {
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(last - at));
    std::copy_n(text.data(), n, at);
    at += n;
  };
  const auto put_number = [&](std::int64_t value) { at = std::to_chars(at, last, value).ptr; };
  put("kestrova: ");
  put(why);
  put(" (asked ");
  put_number(waited.count());
  put(" ms ago, after a limit of ");
  put_number(limit.count());
  put(" ms); the process ends now.\n");
  (void)!::write(STDERR_FILENO, line.data(), static_cast<std::size_t>(at - line.data()));
  ::_exit(128 + signal);
}

// How much longer than on a machine with two busy processes per processor
// the program's steps take now, by the last minute's load: 1 up to that
// load, in proportion beyond it, at most 4.
double load_stretch() {
  double load = 0;
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (::getloadavg(&load, 1) != 1 || processors <= 0) return 1;
  return std::clamp(load / (2.0 * static_cast<double>(processors)), 1.0, 4.0);
}

// Starts the watchdog, once in the process's life: it waits for the first
// signal, then ends the process when the request is not taken within the
// answer limit from the signal, or when the process still runs at the end
// limit.
void start_watchdog(TerminationWatch::EndLimits limits) {
  if (g_watchdog_started.exchange(true)) return;
  (void)::sem_init(&g_signalled, 0, 0);
  std::thread watchdog = core::spawn_named("end-watchdog", [limits] {
    while (::sem_wait(&g_signalled) != 0 && errno == EINTR) {
    }
    const int signal = g_first_signal.load() != 0 ? g_first_signal.load() : SIGTERM;
    // steady_clock is the monotonic clock on Linux.
    const std::int64_t signalled = g_first_signal_ns.load();
    const auto asked = signalled != 0 ? std::chrono::steady_clock::time_point(std::chrono::nanoseconds(signalled))
                                      : std::chrono::steady_clock::now();
    const double factor = load_stretch();
    const auto stretch = [factor](std::chrono::milliseconds limit) {
      return std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(limit.count()) * factor));
    };
    const std::chrono::milliseconds answer = stretch(limits.answer);
    const std::chrono::milliseconds end = std::max(stretch(limits.end), answer);
    std::this_thread::sleep_until(asked + answer);
    if (!g_taken.load()) end_process(signal, asked, answer, "asked to end, the program did not answer in time");
    std::this_thread::sleep_until(asked + end);
    end_process(signal, asked, end, "asked to end, the program had not ended in time");
  });
  // It outlives the watch and everything else: the process's end ends it.
  watchdog.detach();
  g_watchdog_waits.store(true);
  // A signal that came before the watchdog waited.
  if (g_first_signal.load() != 0) (void)::sem_post(&g_signalled);
}

}  // namespace

struct TerminationWatch::State {
  core::FileDescriptor read_end;
  core::FileDescriptor write_end;
  std::array<struct sigaction, kSignals.size()> previous{};
  std::thread thread;
};

Result<std::unique_ptr<TerminationWatch>> TerminationWatch::start(std::function<void()> on_request,
                                                                 std::optional<EndLimits> limits) {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return fail_with("The program could not watch for requests to end: " + core::last_error().message() + ".");
  auto state = std::make_unique<State>();
  state->read_end = core::FileDescriptor(fds[0]);
  state->write_end = core::FileDescriptor(fds[1]);
  (void)::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  int expected = -1;
  if (!g_wake_fd.compare_exchange_strong(expected, fds[1]))
    return fail_with("The program already watches for requests to end.");
  g_requested.store(false);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &state->previous[i]);
  if (limits) start_watchdog(*limits);
  state->thread = core::spawn_named("termination-watch", [fd = fds[0], on_request = std::move(on_request)] {
    std::array<char, 64> bytes;
    while (true) {
      auto got = core::read_some(fd, bytes);
      if (!got || *got == 0) return;  // the watch is ending
      if (on_request) on_request();
    }
  });
  return std::unique_ptr<TerminationWatch>(new TerminationWatch(std::move(state)));
}

TerminationWatch::TerminationWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

TerminationWatch::~TerminationWatch() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &state_->previous[i], nullptr);
  g_wake_fd.store(-1);
  // The thread sees the end of the pipe once its write end is closed.
  (void)state_->write_end.close();
  if (state_->thread.joinable()) state_->thread.join();
}

bool TerminationWatch::take_request() {
  if (!g_requested.exchange(false)) return false;
  g_taken.store(true);
  return true;
}

}  // namespace kr::platform
