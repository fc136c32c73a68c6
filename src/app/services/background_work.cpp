#include "app/services/background_work.hpp"

#include <algorithm>

#include "audio/audio_decoders.hpp"
#include "session/package_preview.hpp"

namespace kr::app {

bool wait_for_background_work(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  const bool previews_done = session::wait_for_package_previews(limit);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return audio::wait_for_audio_decodes(std::max(left, std::chrono::milliseconds(0))) && previews_done;
}

}  // namespace kr::app
