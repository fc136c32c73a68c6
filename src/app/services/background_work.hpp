#pragma once
// The work that the program leaves running on detached threads of its own
// (package preview renders, the editor's audio decoders), waited for before
// the process ends, so that none runs while the process tears down its GPU
// devices, loggers and files.

#include <chrono>

namespace kr::app {

// Waits until no preview render and no audio decoder runs, at most `limit`
// in all; true when none does.
bool wait_for_background_work(std::chrono::milliseconds limit);

}  // namespace kr::app
