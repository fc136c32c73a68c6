#include "recording/audio_alignment.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace kr::recording {

std::uint64_t round_frames(double x) {
  if (!(x > 0)) return 0;
  const double rounded = std::round(x);
  // 2^64 is the first double above the largest 64-bit value.
  if (rounded >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rounded);
}

void AudioSessionLine::begin(double start_ms) {
  start_ms_ = start_ms;
  aligned_ = false;
  frames_written_ = 0;
}

ChunkPlacement AudioSessionLine::place(std::size_t samples, double time_ms) {
  ChunkPlacement placement;
  const std::size_t width = std::max<std::uint16_t>(channels_, 1);
  const std::size_t frames = samples / width;
  // Where the chunk belongs in the file, in frames, against where the file
  // has got to: above 0 a gap, below 0 an overlap.
  double ahead = (time_ms - start_ms_) * rate_ / 1000.0 - static_cast<double>(frames_written_);
  if (!aligned_) {
    if (ahead + static_cast<double>(frames) <= 0) {
      placement.discarded = true;
      return placement;
    }
    aligned_ = true;
    placement.first = true;
    placement.offset_ms = time_ms - start_ms_;
  } else if (!(std::abs(ahead) * 1000.0 / rate_ > kDriftToleranceMs)) {
    ahead = 0;  // jitter (or a time that is not a number): follows the chunk before
  } else {
    placement.moved = true;
    placement.moved_ms = ahead * 1000.0 / rate_;
  }
  if (ahead > 0) {
    placement.silence_frames = round_frames(ahead);
  } else if (ahead < 0) {
    const std::uint64_t skip = std::min<std::uint64_t>(round_frames(-ahead), frames);
    placement.skipped_samples = skip == frames ? samples : static_cast<std::size_t>(skip) * width;
    placement.discarded = placement.skipped_samples == samples;
  }
  const std::uint64_t kept_frames = (samples - placement.skipped_samples) / width;
  frames_written_ += kept_frames + placement.silence_frames;
  return placement;
}

std::uint64_t AudioSessionLine::frames_at(double ms) const {
  return round_frames(static_cast<double>(rate_) * (ms - start_ms_) / 1000.0);
}

std::uint64_t AudioSessionLine::end_padding_frames(double end_ms) const {
  const std::uint64_t expected = frames_at(end_ms);
  const std::uint64_t missing = expected > frames_written_ ? expected - frames_written_ : 0;
  return std::min<std::uint64_t>(missing, kMaxEndPaddingSeconds * rate_);
}

void append_f32le(std::span<const float> samples, std::vector<std::byte>& out) {
  const std::size_t at = out.size();
  out.resize(at + samples.size() * sizeof(float));
  if constexpr (std::endian::native == std::endian::little) {
    if (!samples.empty()) std::memcpy(out.data() + at, samples.data(), samples.size() * sizeof(float));
  } else {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto bits = std::bit_cast<std::uint32_t>(samples[i]);
      for (int b = 0; b < 4; ++b) out[at + i * 4 + b] = static_cast<std::byte>((bits >> (8 * b)) & 0xff);
    }
  }
}

}  // namespace kr::recording
