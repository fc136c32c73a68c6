#include "audio/track_samples.hpp"

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "core/posix_file.hpp"
#include "platform/paths.hpp"

namespace kr::audio {
namespace fs = std::filesystem;

TrackSamples::TrackSamples(media::DecodedAudio audio)
    : memory_(std::move(audio.samples)), sample_rate_(audio.sample_rate), channels_(audio.channels) {
  if (!memory_) return;
  frames_ = memory_->size() / std::max<std::size_t>(channels_, 1);
  PeakPyramidBuilder builder(channels_);
  builder.add(std::span<const float>(memory_->data(), frames_ * std::max<std::size_t>(channels_, 1)));
  peaks_ = std::make_shared<const PeakPyramid>(builder.finish(sample_rate_));
}

std::span<const float> TrackSamples::read(std::uint64_t first, std::size_t count, std::vector<float>& scratch) const {
  if (first >= frames_) return {};
  const std::size_t step = std::max<std::size_t>(channels_, 1);
  const std::size_t samples = static_cast<std::size_t>(std::min<std::uint64_t>(count, frames_ - first)) * step;
  if (memory_) return {memory_->data() + first * step, samples};
  if (!file_) return {};
  scratch.resize(samples);
  const std::span<char> bytes(reinterpret_cast<char*>(scratch.data()), samples * sizeof(float));
  const auto read = core::read_at(file_->get(), bytes, first * step * sizeof(float));
  if (!read || *read != bytes.size()) return {};
  return {scratch.data(), samples};
}

Result<TrackSpill, media::MediaError> TrackSpill::create(const fs::path& folder, std::uint16_t channels) {
  std::error_code made;
  fs::create_directories(folder, made);
  if (made) return fail(media::MediaError::io_error(made));
  // A file without a name where the system allows it; else a named one,
  // unlinked at once.
  if (auto file = core::FileDescriptor::open(folder, O_TMPFILE | O_RDWR, 0600)) return TrackSpill(std::move(*file), channels);
  auto spill = core::make_unique_file(folder, "track-", "");
  if (!spill) return fail(media::MediaError::io_error(spill.error()));
  std::error_code removed;
  fs::remove(spill->path, removed);
  return TrackSpill(std::move(spill->file), channels);
}

Result<void, media::MediaError> TrackSpill::append(std::span<const float> samples) {
  const std::string_view bytes(reinterpret_cast<const char*>(samples.data()), samples.size_bytes());
  if (auto written = core::write_all(file_.get(), bytes); !written)
    return fail(media::MediaError::io_error(written.error()));
  samples_ += samples.size();
  peaks_.add(samples);
  return {};
}

TrackSamples TrackSpill::finish(std::uint32_t sample_rate) {
  TrackSamples track;
  track.sample_rate_ = sample_rate;
  track.channels_ = channels_;
  track.frames_ = samples_ / std::max<std::uint16_t>(channels_, 1);
  track.file_ = std::make_shared<const core::FileDescriptor>(std::move(file_));
  track.peaks_ = std::make_shared<const PeakPyramid>(peaks_.finish(sample_rate));
  samples_ = 0;
  return track;
}

fs::path track_scratch_folder() {
  if (const auto cache = platform::user_folders().cache) return *cache / "audio";
  if (auto stand_in = platform::stand_in_folder("audio")) return *stand_in;
  // No private folder can be made: the spill fails to start, with the reason.
  return fs::path("/nonexistent") / "kestrova-audio";
}

Result<TrackSamples, media::MediaError> decode_track_samples(const fs::path& path, std::uint32_t sample_rate,
                                                             std::uint16_t channels,
                                                             const std::optional<std::string>& filter,
                                                             media::InputOrigin origin, const fs::path& folder) {
  KR_TRY_ASSIGN(TrackSpill spill, TrackSpill::create(folder, channels));
  KR_TRY(media::decode_audio_blocks(path, sample_rate, channels, filter, origin,
                                    [&spill](std::span<const float> samples) { return spill.append(samples); }));
  return spill.finish(sample_rate);
}

std::vector<float> track_peaks(const TrackSamples& track, std::size_t buckets) {
  std::vector<float> peaks(buckets, 0.0f);
  if (buckets == 0) return peaks;
  // The same stretches as media::audio_peaks: frames [i * step, (i + 1) * step).
  const std::uint64_t frames = std::max<std::uint64_t>(track.frames(), 1);
  const double step = std::max(static_cast<double>(frames) / static_cast<double>(buckets), 1.0);
  constexpr std::size_t kBlockFrames = 1 << 16;
  std::vector<float> scratch;
  for (std::size_t i = 0; i < buckets; ++i) {
    const auto start = static_cast<std::uint64_t>(static_cast<double>(i) * step);
    auto end = static_cast<std::uint64_t>(static_cast<double>(i + 1) * step);
    end = std::max(std::min(end, frames), start);
    float peak = 0.0f;
    for (std::uint64_t at = start; at < end; at += kBlockFrames) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, end - at));
      for (const float sample : track.read(at, count, scratch)) {
        const float v = std::fabs(sample);
        if (v > peak) peak = v;  // false for not-a-number
      }
    }
    peaks[i] = peak;
  }
  return peaks;
}

}  // namespace kr::audio
