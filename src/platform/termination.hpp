#pragma once
// The requests to end that the desktop and the terminal send the program:
// SIGTERM (the session ends, a service manager or `kill` asks) and SIGINT
// (Ctrl+C in the terminal). Their default action ends the process at once,
// with unsaved work lost; a watch takes them over, so that the program ends
// in its own time after saving.

#include <functional>
#include <memory>

#include "core/result.hpp"

namespace kr::platform {

class TerminationWatch {
 public:
  // Installs the handlers of SIGTERM and SIGINT for the whole process and
  // starts the thread "termination-watch", which calls `on_request` after
  // each signal that arrives (several at once may give one call). There is
  // at most one watch at a time: a second start fails while one lives.
  static Result<std::unique_ptr<TerminationWatch>> start(std::function<void()> on_request);

  // Puts the handlers back as they were before `start`, then stops the
  // thread (a call of `on_request` in progress is waited for).
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // Whether a signal came since the watch started or since the last call,
  // which clears it. Any thread.
  bool take_request();

  struct State;

 private:
  explicit TerminationWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kr::platform
