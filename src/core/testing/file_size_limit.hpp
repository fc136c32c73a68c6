#pragma once
// Lowers the largest file this process may write for a scope, so that a test
// can make a write fail for real (EFBIG, "File too large") even as root, and
// puts the old limit back. The signal such a write raises is ignored for the
// scope. Only for tests that run one at a time in their process.

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace kr::test {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::uint64_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{static_cast<rlim_t>(bytes), old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, previous_handler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t previous_handler_ = SIG_DFL;
};

}  // namespace kr::test
