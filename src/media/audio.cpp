#include "media/audio.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/log.hpp"
#include "core/utf8.hpp"
#include "media/numbers.hpp"

namespace kr::media {

namespace fs = std::filesystem;

platform::Command audio_command(platform::Command base, const fs::path& input, std::uint32_t sample_rate,
                                std::uint16_t channels, const std::optional<std::string>& filter,
                                InputOrigin origin) {
  for (auto& option : input_file_options(input, origin)) base.arg(std::move(option));
  base.arg("-i");
  base.arg(input.string());
  base.args_from({"-vn", "-sn", "-dn"});
  if (filter) {
    base.arg("-af");
    base.arg(*filter);
  }
  base.args_from({"-f", "f32le", "-acodec", "pcm_f32le", "-ar"});
  base.arg(std::to_string(sample_rate));
  base.arg("-ac");
  base.arg(std::to_string(channels));
  base.arg("-");
  return base;
}

namespace {

Result<platform::Process, MediaError> spawn_audio_decoder(const fs::path& path, std::uint32_t sample_rate,
                                                          std::uint16_t channels,
                                                          const std::optional<std::string>& filter,
                                                          InputOrigin origin) {
  KR_TRY_ASSIGN(platform::Command base, ffmpeg_base_command());
  KR_TRY_ASSIGN(fs::path input, media_input_path(path));
  platform::Command command = audio_command(std::move(base), input, sample_rate, channels, filter, origin);
  command.stdout_mode = platform::Stdio::Pipe;
  command.stderr_mode = platform::Stdio::Pipe;
  auto process = platform::Process::spawn(command);
  if (!process) return fail(MediaError::io_error(process.error()));
  return std::move(*process);
}

// Waits for a decoder whose output has been read to the end.
Result<void, MediaError> finish_audio_decoder(platform::Process& process) {
  process.close_stdout();
  auto status = process.wait();
  if (!status) return fail(MediaError::io_error(status.error()));
  if (!status->success())
    return fail(MediaError::ffmpeg_failed(status->text(), core::utf8_lossy(process.finish_stderr())));
  return {};
}

// ffmpeg writes little-endian samples.
void to_native_order(std::span<float> samples) {
  if constexpr (std::endian::native == std::endian::big) {
    for (float& s : samples) {
      std::uint32_t bits;
      std::memcpy(&bits, &s, 4);
      bits = __builtin_bswap32(bits);
      std::memcpy(&s, &bits, 4);
    }
  }
}

}  // namespace

Result<DecodedAudio, MediaError> decode_audio(const fs::path& path, std::uint32_t sample_rate,
                                              std::uint16_t channels, const std::optional<std::string>& filter,
                                              InputOrigin origin) {
  KR_TRY_ASSIGN(platform::Process process, spawn_audio_decoder(path, sample_rate, channels, filter, origin));

  // The samples are read straight into the array they are handed out in.
  auto samples = std::make_shared<std::vector<float>>();
  std::size_t bytes = 0;
  while (true) {
    const std::size_t capacity_bytes = samples->size() * sizeof(float);
    if (capacity_bytes - bytes < 64 * 1024)
      samples->resize(std::max<std::size_t>(samples->size() * 2, 256 * 1024));
    auto* base_ptr = reinterpret_cast<std::byte*>(samples->data());
    auto n = process.read_stdout(std::span(base_ptr + bytes, samples->size() * sizeof(float) - bytes));
    if (!n) return fail(MediaError::io_error(n.error()));
    if (*n == 0) break;
    bytes += *n;
  }
  KR_TRY(finish_audio_decoder(process));

  // A trailing partial sample is dropped.
  samples->resize(bytes / sizeof(float));
  samples->shrink_to_fit();
  to_native_order(*samples);
  core::logger("kr_media::audio")->debug("decoded {} samples from {}", samples->size(), path.string());
  return DecodedAudio{std::move(samples), sample_rate, channels};
}

Result<std::uint64_t, MediaError> decode_audio_blocks(const fs::path& path, std::uint32_t sample_rate,
                                                      std::uint16_t channels,
                                                      const std::optional<std::string>& filter,
                                                      InputOrigin origin, const AudioBlockSink& take) {
  KR_TRY_ASSIGN(platform::Process process, spawn_audio_decoder(path, sample_rate, channels, filter, origin));
  constexpr std::size_t kBlockSamples = 256 * 1024;
  std::vector<float> block(kBlockSamples);
  auto* block_bytes = reinterpret_cast<std::byte*>(block.data());
  std::size_t filled = 0;  // bytes in `block`, a partial sample included
  std::uint64_t handed = 0;
  while (true) {
    auto n = process.read_stdout(std::span(block_bytes + filled, kBlockSamples * sizeof(float) - filled));
    if (!n) return fail(MediaError::io_error(n.error()));
    filled += *n;
    const bool ended = *n == 0;
    if (ended || filled == kBlockSamples * sizeof(float)) {
      const std::size_t whole = filled / sizeof(float);
      const std::span<float> samples(block.data(), whole);
      to_native_order(samples);
      if (whole > 0) {
        if (auto taken = take(samples); !taken) return fail(std::move(taken.error()));  // drops ffmpeg
      }
      handed += whole;
      if (ended) break;  // a trailing partial sample is dropped
      filled = 0;
    }
  }
  KR_TRY(finish_audio_decoder(process));
  core::logger("kr_media::audio")->debug("decoded {} samples in blocks from {}", handed, path.string());
  return handed;
}

std::vector<float> audio_peaks(const DecodedAudio& audio, std::size_t buckets) {
  std::vector<float> peaks(buckets, 0.0f);
  if (buckets == 0) return peaks;
  static const std::vector<float> kNoSamples;
  const std::vector<float>& samples = audio.samples ? *audio.samples : kNoSamples;
  const std::size_t c = audio.channels == 0 ? 1 : audio.channels;
  const std::size_t frames = std::max<std::size_t>(samples.size() / c, 1);
  const double step = std::max(double(frames) / double(buckets), 1.0);
  for (std::size_t i = 0; i < buckets; ++i) {
    const auto start = static_cast<std::size_t>(double(i) * step);
    auto end = static_cast<std::size_t>(double(i + 1) * step);
    end = std::max(std::min(end, frames), start);
    const std::size_t from = std::min(start * c, samples.size());
    const std::size_t to = std::min(end * c, samples.size());
    float peak = 0.0f;
    for (std::size_t k = from; k < to; ++k) {
      const float v = std::fabs(samples[k]);
      if (v > peak) peak = v;  // false for not-a-number
    }
    peaks[i] = peak;
  }
  return peaks;
}

std::optional<std::string> voice_enhance_filter(std::string_view preset, double boost_db) {
  std::optional<std::string> chain;
  if (preset == "podcast") chain = std::string(kPodcastChain);
  else if (preset == "noise-reduction") chain = std::string(kNoiseReductionChain);
  if (std::isfinite(boost_db) && boost_db > 0) {
    std::string boost = "volume=" + decimal_text(boost_db, 1) +
                        "dB,acompressor=threshold=-10dB:ratio=4:knee=6:attack=5:release=150,"
                        "alimiter=limit=0.89:attack=5:release=100:level=disabled";
    chain = chain ? *chain + "," + boost : boost;
  }
  return chain;
}

}  // namespace kr::media
