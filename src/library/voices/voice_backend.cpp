#include "library/voices/voice_backend.hpp"

#include "platform/machine_id.hpp"

namespace kr::library {

const VoiceBackend& process_voice_backend() {
  static const VoiceBackend backend{platform::device_id(), &speech::process_cloud_voices()};
  return backend;
}

}  // namespace kr::library
