#pragma once
// The waveform of a decoded recording file at every zoom: the peak level
// (largest magnitude over every channel) of each 256 frames, then of each
// 512, 1024, ... up to one peak for the whole file. A stretch of any length
// is answered from the level whose buckets are just no longer than it, so a
// look-up reads a few numbers whatever the file's length. An hour at 48 kHz
// is about 1.4 million peaks (5.4 MB).
//
// The pyramid is made beside the decoded samples (the spill feeds a builder
// block by block, `TrackSamples::peaks`) and kept with the package as a
// cache file stamped with its source file's size and time of change and
// with how it was decoded, so that a package opened again shows its
// waveform before its sound is decoded.
//
//   PeakPyramidBuilder builder(2);
//   builder.add(block);               // as the decoder delivers samples
//   PeakPyramid peaks = builder.finish(48000);
//   float level = peaks.peak_over_ms(from_ms, to_ms);
//
// A pyramid never changes once made; share it as `shared_ptr<const ...>`
// between threads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kr::audio {

class TrackSamples;

class PeakPyramid {
 public:
  // Frames per peak of the finest level.
  static constexpr std::uint64_t kBaseFrames = 256;

  PeakPyramid() = default;
  // `levels[0]` holds ceil(frames / 256) peaks and each next one
  // ceil(previous / 2), down to a level of one peak (none for no frames).
  // Levels of other sizes make an empty pyramid: `valid()` is false.
  PeakPyramid(std::uint32_t sample_rate, std::uint64_t frames, std::vector<std::vector<float>> levels);

  // The pyramid over `frames` frames whose finest level is `finest`, the
  // others made from it.
  static PeakPyramid from_finest(std::uint32_t sample_rate, std::uint64_t frames, std::vector<float> finest);

  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint64_t frames() const { return frames_; }
  // frames x 1000 / rate; 0 without a rate.
  double duration_ms() const;
  bool valid() const { return !levels_.empty(); }

  std::size_t level_count() const { return levels_.size(); }
  std::span<const float> level(std::size_t index) const { return levels_[index]; }
  // The frames one peak of level `index` covers: 256 << index.
  static std::uint64_t bucket_frames(std::size_t index) { return kBaseFrames << index; }

  // The largest peak over frames [first, end), from the coarsest level whose
  // buckets are no longer than the stretch (the finest for a shorter one);
  // the stretch is widened to whole buckets of that level, so at most three
  // peaks are read. 0 for an empty stretch or one outside the file.
  float peak_over(std::uint64_t first, std::uint64_t end) const;
  // The same over the file's own time [from_ms, to_ms); a stretch shorter
  // than one frame counts as the frame at `from_ms`.
  float peak_over_ms(double from_ms, double to_ms) const;

 private:
  std::uint32_t sample_rate_ = 0;
  std::uint64_t frames_ = 0;
  std::vector<std::vector<float>> levels_;
};

// Builds a pyramid from interleaved samples handed over in blocks of any
// size (a block may end inside a frame).
class PeakPyramidBuilder {
 public:
  explicit PeakPyramidBuilder(std::uint16_t channels);
  void add(std::span<const float> samples);
  // The pyramid of the whole frames added (a trailing part of a frame is
  // left out). The builder is empty afterwards.
  PeakPyramid finish(std::uint32_t sample_rate);

 private:
  std::uint64_t bucket_samples_;
  std::uint16_t channels_;
  std::uint64_t samples_ = 0;
  std::uint64_t in_bucket_ = 0;
  float peak_ = 0;
  std::vector<float> finest_;
};

// The pyramid of a decoded track, read a block at a time (a track in a
// scratch file is never held whole). Unreadable stretches count as silence.
PeakPyramid peak_pyramid_of(const TrackSamples& track);

// What a cached pyramid was made from: the source file's size and time of
// change, and a hash of how it was decoded (the decoder's rate, channels
// and filter text).
struct PeakSource {
  std::uint64_t size = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t decoding = 0;
  bool operator==(const PeakSource&) const = default;
};

// The stamp of `file` decoded as `decoding` says; none when the file's
// attributes cannot be read.
std::optional<PeakSource> peak_source_of(const std::filesystem::path& file, std::string_view decoding);

// The name of the cache file of the recording file `file_name` decoded as
// `decoding` says: "waveform-<16 hex digits>.peaks".
std::string peak_cache_name(std::string_view file_name, std::string_view decoding);

// The bytes of a cache file: a header (a magic text, the format version,
// the source stamp, the rate and frames), the levels' peaks, and a checksum
// of everything before it.
std::string peak_cache_bytes(const PeakPyramid& peaks, const PeakSource& source);

// The pyramid of a cache file's bytes when they are whole (length and
// checksum agree with the header) and were made from `source`; none
// otherwise: a torn, short or foreign file, or a stale one.
std::optional<PeakPyramid> parse_peak_cache(std::string_view bytes, const PeakSource& source);

}  // namespace kr::audio
