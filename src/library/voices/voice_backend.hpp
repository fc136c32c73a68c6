#pragma once
// What the cloud voice requests (the studio voice, cloud speech, voice-over
// enhancement) need of the process: this computer's identifier, which every
// request carries as `device`, and the cloud voice catalogue that holds the
// studio voice's entry. The program uses `process_voice_backend()`; tests
// make their own with an identifier of their choice (or none) and a
// catalogue of their own.

#include <optional>
#include <string>

#include "speech/cloud_voices.hpp"

namespace kr::library {

struct VoiceBackend {
  // The computer identifier (64 hex digits), or none when it could not be
  // read. Never logged.
  std::optional<std::string> device;
  // Never null; must outlive every job started with this value.
  speech::CloudVoiceCatalogue* catalogue = nullptr;
};

// This computer's identifier (read on first use, once per process) and the
// process's catalogue.
const VoiceBackend& process_voice_backend();

}  // namespace kr::library
