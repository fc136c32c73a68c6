#include "app/voice_over/audio_clip_actions.hpp"

namespace kr::app {

std::string audio_clip_layer_label(std::uint32_t lane) {
  return "Layer " + std::to_string(static_cast<std::uint64_t>(lane) + 1);
}

}  // namespace kr::app
