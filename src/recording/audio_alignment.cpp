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
  if (!aligned_) {
    const double offset = (time_ms - start_ms_) / 1000.0;
    const double frames = static_cast<double>(samples / width);
    if (frames / rate_ + offset <= 0) {
      placement.discarded = true;
      return placement;
    }
    aligned_ = true;
    placement.first = true;
    placement.offset_ms = offset * 1000.0;
    if (offset > 0) {
      placement.silence_frames = round_frames(offset * rate_);
    } else {
      const std::uint64_t skip = round_frames(-offset * rate_);
      const std::uint64_t skip_samples = skip > samples / width ? samples : skip * width;
      placement.skipped_samples = static_cast<std::size_t>(std::min<std::uint64_t>(skip_samples, samples));
    }
  }
  const std::uint64_t kept_frames = (samples - placement.skipped_samples) / width;
  frames_written_ += kept_frames + placement.silence_frames;
  return placement;
}

std::uint64_t AudioSessionLine::end_padding_frames(double end_ms) const {
  const std::uint64_t expected = round_frames(static_cast<double>(rate_) * (end_ms - start_ms_) / 1000.0);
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
