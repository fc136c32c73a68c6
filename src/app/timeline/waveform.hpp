#pragma once
// The waveform of the recording's own audio that the clip row and the
// recorded-audio lanes draw: the peak levels of one decoded recording track
// (each of its files, a paused recording's later ones after their pauses)
// in 6000 equal buckets of source time, with the track's duration, kept
// between frames.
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
#include "app/editor/panel_states.hpp"

namespace kr::audio {
struct EditorAudio;
}

namespace kr::app {

// The cache the panel keeps: `WaveformCache` (app/editor/panel_states.hpp).

// The track kind the waveform shows: the microphone when the recording has
// one, else system audio.
project::AudioTrackKind waveform_track_kind(const std::vector<project::AudioTrackKind>& recorded);

// Brings `cache` up to date with the player's decoded recording track of
// kind `wanted`: its files, each the copy at the lowest boost when a file is
// decoded at several, the first one's own time 0 at source time 0 and each
// later one's at its start (`DecodedTrack::start_ms`). When peaks of that
// kind are there and the player's audio revision has not moved, returns at
// once without locking. When the files' sample buffers are the ones the
// peaks came from, only the revision is noted. Otherwise the duration (the
// latest end of a file: its start plus interleaved samples / max(channels,
// 1) x 1000 / rate, 0 without a rate, within its `end_ms`) and the peaks
// (each file's in the buckets its stretch covers, the larger where two
// meet) are computed from the buffers after the mutex is released. While no
// file at source time 0 is decoded the cache is left as it was, and the next
// call looks again. GUI thread.
void waveform_peaks(WaveformCache& cache, audio::EditorAudio& audio, project::AudioTrackKind wanted);

// The peak at source time `source_ms`: bucket floor(s / duration x n), a
// negative quotient counting as 0 and the buckets past the end as the last.
// None while the cache holds no peaks or no duration.
std::optional<float> waveform_peak_at(const WaveformCache& cache, double source_ms);

}  // namespace kr::app
