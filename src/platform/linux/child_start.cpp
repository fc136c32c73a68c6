#include "platform/linux/child_start.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/jobs.hpp"
#include "core/posix_file.hpp"

namespace kr::platform::spawning {
namespace {

// The child runs on a stack of its own until exec; it needs little.
constexpr std::size_t kChildStackBytes = 64 * 1024;

struct CloneArguments {
  const ChildStart* start = nullptr;
  pid_t parent = 0;
  int error = 0;  // written by the child when it fails before or at exec
};

// Closes every descriptor from `first` on.
void close_from(int first) {
  if (::syscall(SYS_close_range, first, ~0U, 0) == 0) return;
  rlimit limit{};
  const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                                                                  : 65536;
  for (rlim_t fd = static_cast<rlim_t>(first); fd < top; ++fd) ::close(static_cast<int>(fd));
}

// Puts `fd` onto `stream`; a descriptor already there loses close-on-exec.
bool place_stream(int fd, int stream) {
  if (fd == stream) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, stream) == stream;
}

// The child between clone and exec. It shares the parent's memory, so it
// only makes system calls and writes nothing but `error`.
int run_child(void* data) {
  auto* arguments = static_cast<CloneArguments*>(data);
  const ChildStart& start = *arguments->start;
  auto failed = [arguments](int error) {
    arguments->error = error != 0 ? error : EINVAL;
    ::_exit(127);
  };

  for (int stream = 0; stream < 3; ++stream) {
    int fd = start.streams[stream];
    if (fd == kInheritStream) continue;
    if (fd == kNullDevice) {
      fd = ::open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
      if (fd < 0) failed(errno);
      if (fd != stream) {
        if (!place_stream(fd, stream)) failed(errno);
        ::close(fd);
      }
      continue;
    }
    if (!place_stream(fd, stream)) failed(errno);
  }
  // Nothing but the three standard streams reaches the child, whatever other
  // code in this process opened without close-on-exec.
  close_from(3);
  if (start.working_dir != nullptr && ::chdir(start.working_dir) != 0) failed(errno);
  // The mask, like the working folder, is the child's own (no CLONE_FS).
  if (start.private_files) ::umask(077);

  // Handlers of this process must not run in the child (they would run on
  // the parent's memory); ignored signals stay ignored across exec, except
  // SIGPIPE, which this process ignores for itself alone.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number == SIGKILL || signal_number == SIGSTOP) continue;
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    const bool ignored = current.sa_handler == SIG_IGN && signal_number != SIGPIPE;
    if (current.sa_handler == SIG_DFL || ignored) continue;
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(signal_number, &defaults, nullptr);
  }
  if (::setpgid(0, 0) != 0) failed(errno);
  if (!start.outlives_program) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failed(errno);
    // The parent may have ended before the signal was asked for: then the
    // child has a new parent already and must not go on.
    if (::getppid() != arguments->parent) ::_exit(127);
  }
  sigset_t empty;
  sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  ::execve(start.program, start.argv, start.envp);
  failed(errno);
  return 127;
}

// Makes the child on the calling thread.
Result<pid_t, std::error_code> clone_child(const ChildStart& start, char* stack_top) {
  CloneArguments arguments{&start, ::getpid(), 0};
  // No handler may run in the child before it has reset them: every signal
  // stays blocked until its exec (the child restores an empty mask).
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::clone(run_child, stack_top, CLONE_VM | CLONE_VFORK | SIGCHLD, &arguments);
  const int clone_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return fail(core::errno_error(clone_error));
  if (arguments.error != 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return fail(core::errno_error(arguments.error));
  }
  return pid;
}

// The process-wide thread that makes every child. It is never stopped: the
// children it made are tied to it.
class Starter {
 public:
  static Starter& instance() {
    static Starter* const starter = new Starter();  // outlives every other static
    return *starter;
  }

  Result<pid_t, std::error_code> start(const ChildStart& start) {
    if (!running_) {
      std::lock_guard lock(direct_mutex_);  // one user of the stack at a time
      return clone_child(start, stack_top());
    }
    Request request{&start};
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&request);
    }
    wake_.notify_one();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return request.result.has_value(); });
    return *request.result;
  }

 private:
  struct Request {
    const ChildStart* start;
    std::optional<Result<pid_t, std::error_code>> result;
  };

  Starter() : stack_(new char[kChildStackBytes]) {
    try {
      std::thread thread = core::spawn_named("child starter", [this] { run(); });
      thread.detach();
      running_ = true;
    } catch (const std::system_error&) {
      // Without the thread children are made on the asking thread, which
      // ties them to that thread's life instead of the program's.
    }
  }

  char* stack_top() {
    // The stack grows down from its end, aligned for any call.
    auto top = reinterpret_cast<std::uintptr_t>(stack_.get() + kChildStackBytes);
    return reinterpret_cast<char*>(top & ~std::uintptr_t{63});
  }

  void run() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, nullptr);  // signals go to the other threads
    while (true) {
      Request* request = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !queue_.empty(); });
        request = queue_.front();
        queue_.pop_front();
      }
      auto result = clone_child(*request->start, stack_top());
      {
        std::lock_guard lock(mutex_);
        request->result = std::move(result);
      }
      done_.notify_all();
    }
  }

  std::unique_ptr<char[]> stack_;
  bool running_ = false;
  std::mutex direct_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Request*> queue_;
};

}  // namespace

Result<pid_t, std::error_code> start_child(const ChildStart& start) { return Starter::instance().start(start); }

}  // namespace kr::platform::spawning
