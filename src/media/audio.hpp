#pragma once
// Sound as numbers: decoding any media file's audio into float samples with
// ffmpeg, peaks for the timeline's waveforms, and the voice filter chains.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "media/ffmpeg.hpp"
#include "media/media_error.hpp"
#include "platform/process.hpp"

namespace kr::media {

// Decoded audio; copies share the samples.
struct DecodedAudio {
  // Interleaved: frame after frame, one sample per channel in each.
  std::shared_ptr<const std::vector<float>> samples;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};

// The decoder's command: `base` with the input options, the input, no video,
// subtitle or data streams, "-af" and `filter` when given, and 32-bit float
// little-endian samples at the rate and channel count on the standard output.
platform::Command audio_command(platform::Command base, const std::filesystem::path& input,
                                std::uint32_t sample_rate, std::uint16_t channels,
                                const std::optional<std::string>& filter, InputOrigin origin);

// Decodes the audio of `path` (refused first when it exists but is not a
// regular file), resampled, mixed to `channels` and passed through `filter`
// inside ffmpeg. Blocks until ffmpeg has finished: run it on a worker thread.
// Errors: FfmpegNotFound; Io when ffmpeg cannot start or reading or waiting
// fails; FfmpegFailed when ffmpeg exits without success (no audio stream, an
// unreadable file, a bad filter), even when it said nothing.
Result<DecodedAudio, MediaError> decode_audio(const std::filesystem::path& path, std::uint32_t sample_rate,
                                              std::uint16_t channels, const std::optional<std::string>& filter,
                                              InputOrigin origin = InputOrigin::Foreign);

// Receives decoded samples block by block; an error stops the decoding.
using AudioBlockSink = std::function<Result<void, MediaError>(std::span<const float> samples)>;

// Decodes like `decode_audio` but hands the samples to `take` in order, in
// blocks of whole samples (at most 1 MiB each), and keeps none of them: the
// memory it takes does not grow with the length of the file. Gives the
// number of samples handed over. Errors: those of `decode_audio`, and the
// first error `take` returns (ffmpeg is then stopped).
Result<std::uint64_t, MediaError> decode_audio_blocks(const std::filesystem::path& path, std::uint32_t sample_rate,
                                                      std::uint16_t channels,
                                                      const std::optional<std::string>& filter,
                                                      InputOrigin origin, const AudioBlockSink& take);

// `buckets` peak values (each the largest absolute sample, all channels
// together, of an equal share of the frames; 0 for a share without samples;
// not-a-number samples skipped), in one pass.
std::vector<float> audio_peaks(const DecodedAudio& audio, std::size_t buckets);

// The ffmpeg filter chains of the voice presets. Both limiters keep ffmpeg's
// `alimiter` from levelling its output back up to full scale, which would
// undo the limit of 0.89.
inline constexpr std::string_view kPodcastChain =
    "highpass=f=80,afftdn=nr=18:nf=-30:tn=1,equalizer=f=3500:t=q:w=1.2:g=3,"
    "acompressor=threshold=-20dB:ratio=3.5:attack=5:release=150:makeup=6,alimiter=limit=0.89:level=disabled";
inline constexpr std::string_view kNoiseReductionChain = "highpass=f=80,afftdn=nr=18:nf=-30:tn=1";

// The filter text of a preset ("podcast", "noise-reduction"; other names have
// none) followed by a loudness boost when `boost_db` is finite and above 0;
// nullopt when neither applies.
std::optional<std::string> voice_enhance_filter(std::string_view preset, double boost_db);

}  // namespace kr::media
