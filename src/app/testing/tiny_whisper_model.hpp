#pragma once
// Transcription settings for tests: the tiny random Whisper model made at
// build time (KR_WHISPER_TEST_MODEL, defined for the test binaries that
// transcribe), on one engine thread (the machine is shared).

#include <atomic>
#include <filesystem>
#include <future>

#include "speech/transcribe.hpp"

namespace kr::app::testing {

// With `gate`, the job gets its model only once the gate opens, so that a
// test can see it running, or cancel it before it loads.
inline speech::TranscriptionSettings tiny_whisper_settings(std::shared_future<void> gate = {}) {
  speech::TranscriptionSettings settings;
  settings.ensure_model = [gate](speech::WhisperModelSize, const std::atomic<bool>&,
                                 const speech::DownloadProgressFn&) -> Result<std::filesystem::path> {
    if (gate.valid()) gate.wait();
    return std::filesystem::path(KR_WHISPER_TEST_MODEL);
  };
  settings.threads = 1;
  return settings;
}

}  // namespace kr::app::testing
