#pragma once
// The decoded samples of one recording file as the mixer reads them. An hour
// of 48 kHz stereo float sound is 1.4 GB, so the player keeps a recording's
// tracks outside memory: the decoder writes them to a scratch file that has
// no name (it goes when the last copy of its track goes, and with the
// program), and the mixer reads the few frames of each buffer from there.
// Small sound (and tests) may stay in memory. Either way the samples read
// are the decoder's own, bit for bit.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/peak_pyramid.hpp"
#include "core/posix_file.hpp"
#include "core/result.hpp"
#include "media/audio.hpp"
#include "media/media_error.hpp"

namespace kr::audio {

// Interleaved float samples, in memory or in a scratch file. Copies share
// them; reading from several threads at once is safe.
class TrackSamples {
 public:
  TrackSamples() = default;
  // Samples held in memory (converting, so that a decoded file is a track).
  TrackSamples(media::DecodedAudio audio);  // NOLINT(google-explicit-constructor)

  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return channels_; }
  std::uint64_t frames() const { return frames_; }
  // True when the samples lie in a scratch file.
  bool spilled() const { return file_ != nullptr; }
  // What holds the samples (the memory or the scratch file), shared: two
  // copies of one track give the same owner. Empty for a track with none.
  std::shared_ptr<const void> owner() const {
    if (memory_) return memory_;
    return file_;
  }

  // The samples of frames [first, first + count) cut at the end, interleaved:
  // pointing into the memory held, or read into `scratch` (resized as
  // needed) from the scratch file. Empty past the end or when the file
  // cannot be read.
  std::span<const float> read(std::uint64_t first, std::size_t count, std::vector<float>& scratch) const;

  // The waveform of the samples at every zoom, made with them (by the spill
  // as it was written, or from the memory held); none for a track without
  // samples. Shared by the copies.
  const std::shared_ptr<const PeakPyramid>& peaks() const { return peaks_; }

 private:
  friend class TrackSpill;
  std::shared_ptr<const std::vector<float>> memory_;
  std::shared_ptr<const core::FileDescriptor> file_;
  std::shared_ptr<const PeakPyramid> peaks_;
  std::uint64_t frames_ = 0;
  std::uint32_t sample_rate_ = 0;
  std::uint16_t channels_ = 0;
};

// Writes samples to a new scratch file, then hands them over as a track.
class TrackSpill {
 public:
  // A scratch file without a name in `folder` (made when missing), for
  // samples of `channels` channels (0 counting as 1). Errors: Io when the
  // folder cannot be made or the file cannot be created there.
  static Result<TrackSpill, media::MediaError> create(const std::filesystem::path& folder, std::uint16_t channels);

  // Appends samples (and their peaks to the track's waveform). Errors: Io
  // when the file cannot be written (a full disk).
  Result<void, media::MediaError> append(std::span<const float> samples);
  // The samples written, as a track of `sample_rate` (a trailing part of a
  // frame is left out), with their waveform. The spill is empty afterwards.
  TrackSamples finish(std::uint32_t sample_rate);

 private:
  TrackSpill(core::FileDescriptor file, std::uint16_t channels)
      : file_(std::move(file)), channels_(channels), peaks_(channels) {}
  core::FileDescriptor file_;
  std::uint16_t channels_;
  PeakPyramidBuilder peaks_;
  std::uint64_t samples_ = 0;
};

// Where the player's scratch files go: "audio" in the user's cache folder,
// else this process's private stand-in folder "kestrova-audio-XXXXXX" in
// the system's temporary folder (platform::stand_in_folder).
std::filesystem::path track_scratch_folder();

// The peak level (largest magnitude over every channel) of each of `buckets`
// equal stretches of the track's frames, as `media::audio_peaks` gives for
// the same samples in memory; read a block at a time, so a track in a
// scratch file is never held whole. Unreadable stretches count as silence.
std::vector<float> track_peaks(const TrackSamples& track, std::size_t buckets);

// Decodes `path` at the player's rate and channels through `filter` straight
// into a scratch file in `folder` (`media::decode_audio_blocks`): memory
// stays bounded whatever the length. Errors: those of the decoder and of
// the spill.
Result<TrackSamples, media::MediaError> decode_track_samples(const std::filesystem::path& path,
                                                             std::uint32_t sample_rate, std::uint16_t channels,
                                                             const std::optional<std::string>& filter,
                                                             media::InputOrigin origin,
                                                             const std::filesystem::path& folder);

}  // namespace kr::audio
