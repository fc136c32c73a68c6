#include "audio/wav_writer.hpp"

#include "core/files.hpp"
#include "core/project_error.hpp"
#include "speech/speech_audio.hpp"

namespace kr::audio {

Result<std::string> wav_bytes(std::uint32_t rate, std::span<const float> samples) {
  if (samples.size() > speech::kMonoWavSampleLimit) return fail_with("the recording is too long for a WAV file");
  return speech::mono_wav_bytes(rate, samples);
}

Result<void> save_wav_file(const std::filesystem::path& path, std::uint32_t rate, std::span<const float> samples) {
  KR_TRY_ASSIGN(const std::string bytes, wav_bytes(rate, samples));
  auto written = core::atomic_write(path, bytes);
  if (!written) return fail_with("could not write " + core::path_display(path) + ": " + written.error().text());
  return {};
}

}  // namespace kr::audio
