#pragma once
// Starting a named worker thread of the recorder.

#include <functional>
#include <string>
#include <thread>

#include "core/result.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// Starts `body` on a new thread named `name` (core::spawn_named). Errors: Io
// at the path "thread" with the system's error when no thread can be made.
Result<std::thread, RecordingError> spawn_worker_thread(std::string name, std::function<void()> body);

}  // namespace kr::recording
