#pragma once
// The requests to end that the desktop and the terminal send the program:
// SIGTERM (the session ends, a service manager or `kill` asks) and SIGINT
// (Ctrl+C in the terminal). Their default action ends the process at once,
// with unsaved work lost; a watch takes them over, so that the program ends
// in its own time after saving.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/result.hpp"

namespace kr::platform {

class TerminationWatch {
 public:
  // Installs the handlers of SIGTERM and SIGINT for the whole process and
  // starts the thread "termination-watch", which calls `on_request` after
  // each signal that arrives (several at once may give one call). There is
  // at most one watch at a time: a second start fails while one lives.
  //
  // With `limits`, the first signal also starts a watchdog: when the
  // program has not taken the request (`take_request`) within
  // `limits.answer` of the signal, the thread that should have is taken as
  // stuck (an endless loop, a wait that never ends) and the watchdog ends
  // the process at once; taken in time, the program ends in its own time,
  // saving what is open, but the watchdog ends it at `limits.end` all the
  // same. The limits hold on a machine with up to two busy processes per
  // processor; on one loaded beyond (the last minute's load average), where
  // every step takes longer, they stretch in proportion, up to four times,
  // so that a program that is only slow is not taken as stuck. Either
  // way it ends with the status a shell gives for the signal (143 for
  // SIGTERM), after a line on standard error; files written by replacing
  // them (name.tmp renamed over) keep their last whole version. The
  // watchdog outlives the watch, so that what the program does after
  // closing its window is bounded too.
  struct EndLimits {
    std::chrono::milliseconds answer;
    std::chrono::milliseconds end;
  };
  static Result<std::unique_ptr<TerminationWatch>> start(std::function<void()> on_request,
                                                         std::optional<EndLimits> limits = std::nullopt);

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
