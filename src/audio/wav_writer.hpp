#pragma once
// The mono WAV files of recorded voice-over takes, enhanced takes and voice
// samples: 16-bit integer PCM, one channel, the canonical 44-byte header and
// no other chunk. The bytes are `speech::mono_wav_bytes`, which the speech
// WAV writer shares.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/result.hpp"

namespace kr::audio {

// The complete file of `samples` at `rate` samples per second: exactly
// 44 + 2 x n bytes. Each sample is clamped to [-1, 1], multiplied by 32767
// and truncated toward zero, so 1.0 gives 32767, -1.0 gives -32767 and NaN 0.
// Fails with "the recording is too long for a WAV file" beyond 2,147,483,629
// samples, where the header's 32-bit sizes would wrap.
Result<std::string> wav_bytes(std::uint32_t rate, std::span<const float> samples);

// Writes the file of `wav_bytes` at `path`, replacing what is there. It is
// written under a temporary name, flushed and renamed over `path`, so a
// failure leaves the earlier file (or none) as it was. Errors:
// "could not write <path>: <the system's reason>", or the length error above.
Result<void> save_wav_file(const std::filesystem::path& path, std::uint32_t rate, std::span<const float> samples);

}  // namespace kr::audio
