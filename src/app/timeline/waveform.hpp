#pragma once
// The waveform of the recording's own audio that the clip row and the
// recorded-audio lanes draw: the peak levels of one decoded recording track
// in 6000 equal buckets, with the track's duration, kept between frames.
//
// The peaks are computed again only when the audio player's decoded audio
// changes or another track kind is wanted; every other frame costs one
// atomic read. The player's mutex, which the speaker's mixer takes, is held
// only to copy the track's shared sample buffer, never while peaks are
// computed, so the sound does not drop out while a long recording's peaks
// are made.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "project/timeline/audio_clip.hpp"

namespace kr::audio {
struct EditorAudio;
}

namespace kr::app {

inline constexpr std::size_t kWaveformBuckets = 6000;

struct WaveformCache {
  // Peak level per bucket; none until a track has been decoded.
  std::optional<std::vector<float>> peaks;
  project::AudioTrackKind kind = project::AudioTrackKind::Microphone;
  double duration_ms = 0;
  // What held the samples the peaks were made from (`TrackSamples::owner`).
  std::weak_ptr<const void> source;
  // The player's audio revision when the cache was last found current.
  std::uint64_t revision = 0;
};

// The track kind the waveform shows: the microphone when the recording has
// one, else system audio.
project::AudioTrackKind waveform_track_kind(const std::vector<project::AudioTrackKind>& recorded);

// Brings `cache` up to date with the player's decoded recording track of
// kind `wanted`: the first copy of that kind whose own time 0 lies at source
// time 0, at the lowest boost when the track is decoded at several. When
// peaks of that kind are there and the player's audio revision has not
// moved, returns at once without locking. When the track's sample buffer is
// the one the peaks came from, only the revision is noted. Otherwise the
// peaks and duration (interleaved samples / max(channels, 1) x 1000 / rate;
// 0 without a rate) are computed from the buffer after the mutex is
// released. While no such track is decoded the cache is left as it was, and
// the next call looks again. GUI thread.
void waveform_peaks(WaveformCache& cache, audio::EditorAudio& audio, project::AudioTrackKind wanted);

// The peak at source time `source_ms`: bucket floor(s / duration x n), a
// negative quotient counting as 0 and the buckets past the end as the last.
// None while the cache holds no peaks or no duration.
std::optional<float> waveform_peak_at(const WaveformCache& cache, double source_ms);

}  // namespace kr::app
