// The termination watch on Linux: the signal handler only sets a flag and
// writes a byte into a pipe (both safe inside a handler); the watch's thread
// reads the pipe and calls back outside the handler.

#include "platform/termination.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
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
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void on_signal(int) {
  const int saved = errno;
  g_requested.store(true);
  if (const int fd = g_wake_fd.load(); fd >= 0) {
    const char byte = 1;
    (void)!::write(fd, &byte, 1);  // a full pipe already holds a wake-up
  }
  errno = saved;
}

}  // namespace

struct TerminationWatch::State {
  core::FileDescriptor read_end;
  core::FileDescriptor write_end;
  std::array<struct sigaction, kSignals.size()> previous{};
  std::thread thread;
};

Result<std::unique_ptr<TerminationWatch>> TerminationWatch::start(std::function<void()> on_request) {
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

bool TerminationWatch::take_request() { return g_requested.exchange(false); }

}  // namespace kr::platform
