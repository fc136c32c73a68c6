#pragma once
// whisper-cli as the transcription job's peer in tests and benchmarks: the
// samples the job decoded, written so that whisper-cli reads them unchanged,
// and its command line with the job's engine options.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kr::speech::testing {

// A WAV file of 32-bit float mono samples at 16 kHz, the engine's own input.
inline void write_float_wav(const std::filesystem::path& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 4);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(3);  // IEEE float
  u16(1);  // mono
  u32(16000);
  u32(16000 * 4);
  u16(4);
  u16(32);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// The shell command that runs `cli` on `wav` with the job's options and
// writes its full JSON to `prefix` + ".json", quiet. The job loads the model
// without a GPU and without flash attention, hence "-ng -nfa".
inline std::string whisper_cli_command(const std::filesystem::path& cli, const std::filesystem::path& model,
                                       const std::filesystem::path& wav, const std::filesystem::path& prefix,
                                       const std::string& language, int threads) {
  return "'" + cli.string() + "' -np -m '" + model.string() + "' -f '" + wav.string() + "' -ojf -of '" +
         prefix.string() + "' -ng -nfa -bs 1 -bo 1 -ml 1 -sow -l " + language + " -t " + std::to_string(threads) +
         " > /dev/null 2>&1";
}

}  // namespace kr::speech::testing
