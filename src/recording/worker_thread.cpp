#include "recording/worker_thread.hpp"

#include <system_error>

#include "core/jobs.hpp"

namespace kr::recording {

Result<std::thread, RecordingError> spawn_worker_thread(std::string name, std::function<void()> body) {
  try {
    return core::spawn_named(std::move(name), std::move(body));
  } catch (const std::system_error& error) {
    return fail(RecordingError::io("thread", error.code()));
  }
}

}  // namespace kr::recording
