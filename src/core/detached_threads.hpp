#pragma once
// Waiting for the threads that `spawn_detached` (core/jobs.hpp) started.

#include <chrono>

namespace kr::core {

// Waits until no thread started by `spawn_detached` is running, at most
// `limit`; true when none is. The process's exit waits a few seconds for
// them by itself; a test binary waits longer before it exits, so that a
// slow thread on a busy machine never outlives the statics it uses.
bool wait_for_detached_threads(std::chrono::milliseconds limit);

}  // namespace kr::core
