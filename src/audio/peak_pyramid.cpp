#include "audio/peak_pyramid.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>

#include "audio/track_samples.hpp"

namespace kr::audio {
namespace fs = std::filesystem;
namespace {

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::uint64_t level_size(std::uint64_t frames, std::size_t level) {
  const std::uint64_t bucket = PeakPyramid::bucket_frames(level);
  return (frames + bucket - 1) / bucket;
}

// The levels above the finest one, each the larger of two neighbours below.
std::vector<std::vector<float>> stack_levels(std::vector<float> finest) {
  std::vector<std::vector<float>> levels;
  if (finest.empty()) return levels;
  levels.push_back(std::move(finest));
  while (levels.back().size() > 1) {
    const std::vector<float>& below = levels.back();
    std::vector<float> above((below.size() + 1) / 2);
    for (std::size_t i = 0; i < above.size(); ++i) {
      const std::size_t right = std::min(2 * i + 1, below.size() - 1);
      above[i] = std::max(below[2 * i], below[right]);
    }
    levels.push_back(std::move(above));
  }
  return levels;
}

// The largest magnitude of `samples`, a not-a-number sample passed over.
// Compared as the bits of the magnitudes, which order as the magnitudes do
// (the compiler makes this loop wide; a float comparison it would not).
float largest_magnitude(std::span<const float> samples) {
  constexpr std::uint32_t kMagnitude = 0x7fffffffu;
  constexpr std::uint32_t kInfinity = 0x7f800000u;
  std::uint32_t largest = 0;
  for (const float sample : samples) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(sample) & kMagnitude;
    largest = std::max(largest, bits > kInfinity ? 0u : bits);
  }
  return std::bit_cast<float>(largest);
}

constexpr std::string_view kMagic = "KRPEAKS\n";
constexpr std::uint32_t kVersion = 1;
// More levels than any file of 2^64 frames has.
constexpr std::uint32_t kMostLevels = 48;

template <class T>
void put(std::string& out, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.append(raw, sizeof(T));
}

// Reads a T at `at` and moves past it; false when the bytes end first.
template <class T>
bool take(std::string_view bytes, std::size_t& at, T& value) {
  if (bytes.size() - at < sizeof(T)) return false;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  at += sizeof(T);
  return true;
}

}  // namespace

PeakPyramid::PeakPyramid(std::uint32_t sample_rate, std::uint64_t frames, std::vector<std::vector<float>> levels)
    : sample_rate_(sample_rate), frames_(frames) {
  bool fits = frames > 0 && !levels.empty() && levels.size() <= kMostLevels && levels.back().size() == 1;
  for (std::size_t i = 0; fits && i < levels.size(); ++i) fits = levels[i].size() == level_size(frames, i);
  if (fits) levels_ = std::move(levels);
}

PeakPyramid PeakPyramid::from_finest(std::uint32_t sample_rate, std::uint64_t frames, std::vector<float> finest) {
  return PeakPyramid(sample_rate, frames, stack_levels(std::move(finest)));
}

double PeakPyramid::duration_ms() const {
  if (sample_rate_ == 0) return 0;
  return static_cast<double>(frames_) * 1000 / sample_rate_;
}

float PeakPyramid::peak_over(std::uint64_t first, std::uint64_t end) const {
  end = std::min(end, frames_);
  if (levels_.empty() || first >= end) return 0;
  const std::uint64_t span = end - first;
  // The coarsest level whose buckets are no longer than the stretch.
  const std::size_t fitting = span < kBaseFrames ? 0 : static_cast<std::size_t>(std::bit_width(span / kBaseFrames) - 1);
  const std::size_t index = std::min(fitting, levels_.size() - 1);
  const std::vector<float>& peaks = levels_[index];
  const std::uint64_t bucket = bucket_frames(index);
  float peak = 0;
  for (std::uint64_t i = first / bucket; i <= (end - 1) / bucket; ++i) peak = std::max(peak, peaks[i]);
  return peak;
}

float PeakPyramid::peak_over_ms(double from_ms, double to_ms) const {
  if (sample_rate_ == 0 || !(from_ms < duration_ms()) || !(std::max(from_ms, to_ms) >= 0)) return 0;
  const double per_ms = sample_rate_ / 1000.0;
  const auto first = static_cast<std::uint64_t>(std::max(from_ms, 0.0) * per_ms);
  const auto end = static_cast<std::uint64_t>(std::ceil(std::min(to_ms, duration_ms()) * per_ms));
  return peak_over(first, std::max(end, first + 1));
}

PeakPyramidBuilder::PeakPyramidBuilder(std::uint16_t channels)
    : bucket_samples_(PeakPyramid::kBaseFrames * std::max<std::uint16_t>(channels, 1)),
      channels_(std::max<std::uint16_t>(channels, 1)) {}

void PeakPyramidBuilder::add(std::span<const float> samples) {
  std::size_t at = 0;
  while (at < samples.size()) {
    const std::size_t take_now = static_cast<std::size_t>(
        std::min<std::uint64_t>(bucket_samples_ - in_bucket_, samples.size() - at));
    peak_ = std::max(peak_, largest_magnitude(samples.subspan(at, take_now)));
    at += take_now;
    in_bucket_ += take_now;
    if (in_bucket_ == bucket_samples_) {
      finest_.push_back(peak_);
      peak_ = 0;
      in_bucket_ = 0;
    }
  }
  samples_ += samples.size();
}

PeakPyramid PeakPyramidBuilder::finish(std::uint32_t sample_rate) {
  // A last bucket holding at least one whole frame counts.
  if (in_bucket_ >= channels_) finest_.push_back(peak_);
  const std::uint64_t frames = samples_ / channels_;
  PeakPyramid pyramid = PeakPyramid::from_finest(sample_rate, frames, std::move(finest_));
  finest_.clear();
  samples_ = 0;
  in_bucket_ = 0;
  peak_ = 0;
  return pyramid;
}

PeakPyramid peak_pyramid_of(const TrackSamples& track) {
  PeakPyramidBuilder builder(track.channels());
  constexpr std::size_t kBlockFrames = 1 << 16;
  std::vector<float> scratch;
  const std::size_t step = std::max<std::size_t>(track.channels(), 1);
  for (std::uint64_t at = 0; at < track.frames(); at += kBlockFrames) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, track.frames() - at));
    const std::span<const float> block = track.read(at, count, scratch);
    if (block.size() == count * step) {
      builder.add(block);
    } else {
      scratch.assign(count * step, 0.0f);
      builder.add(scratch);
    }
  }
  return builder.finish(track.sample_rate());
}

std::optional<PeakSource> peak_source_of(const fs::path& file, std::string_view decoding) {
  std::error_code error;
  const std::uint64_t size = fs::file_size(file, error);
  if (error) return std::nullopt;
  const auto changed = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(changed.time_since_epoch()).count();
  return PeakSource{size, static_cast<std::int64_t>(ns), fnv1a(decoding)};
}

std::string peak_cache_name(std::string_view file_name, std::string_view decoding) {
  const std::uint64_t hash = fnv1a(decoding, fnv1a("\n", fnv1a(file_name)));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "waveform-";
  for (int shift = 60; shift >= 0; shift -= 4) name.push_back(kHex[(hash >> shift) & 0xf]);
  name.append(".peaks");
  return name;
}

std::string peak_cache_bytes(const PeakPyramid& peaks, const PeakSource& source) {
  std::string out(kMagic);
  put(out, kVersion);
  put(out, source.size);
  put(out, source.changed_ns);
  put(out, source.decoding);
  put(out, peaks.sample_rate());
  put(out, peaks.frames());
  put(out, static_cast<std::uint32_t>(peaks.level_count()));
  for (std::size_t i = 0; i < peaks.level_count(); ++i) {
    const std::span<const float> level = peaks.level(i);
    out.append(reinterpret_cast<const char*>(level.data()), level.size_bytes());
  }
  put(out, fnv1a(out));
  return out;
}

std::optional<PeakPyramid> parse_peak_cache(std::string_view bytes, const PeakSource& source) {
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  std::size_t at = kMagic.size();
  std::uint32_t version = 0;
  PeakSource stamp;
  std::uint32_t rate = 0;
  std::uint64_t frames = 0;
  std::uint32_t count = 0;
  if (!take(bytes, at, version) || version != kVersion || !take(bytes, at, stamp.size) ||
      !take(bytes, at, stamp.changed_ns) || !take(bytes, at, stamp.decoding) || !take(bytes, at, rate) ||
      !take(bytes, at, frames) || !take(bytes, at, count))
    return std::nullopt;
  if (!(stamp == source) || frames == 0 || count > kMostLevels) return std::nullopt;
  // The length the header promises, before anything is allocated.
  std::uint64_t peaks = 0;
  for (std::size_t i = 0; i < count; ++i) peaks += level_size(frames, i);
  if (bytes.size() < at || (bytes.size() - at) / sizeof(float) < peaks ||
      bytes.size() - at != peaks * sizeof(float) + sizeof(std::uint64_t))
    return std::nullopt;
  std::uint64_t checksum = 0;
  std::size_t end = bytes.size() - sizeof(std::uint64_t);
  std::size_t sum_at = end;
  if (!take(bytes, sum_at, checksum) || checksum != fnv1a(bytes.substr(0, end))) return std::nullopt;
  std::vector<std::vector<float>> levels(count);
  for (std::size_t i = 0; i < count; ++i) {
    levels[i].resize(static_cast<std::size_t>(level_size(frames, i)));
    std::memcpy(levels[i].data(), bytes.data() + at, levels[i].size() * sizeof(float));
    at += levels[i].size() * sizeof(float);
  }
  PeakPyramid pyramid(rate, frames, std::move(levels));
  if (!pyramid.valid()) return std::nullopt;
  return pyramid;
}

}  // namespace kr::audio
