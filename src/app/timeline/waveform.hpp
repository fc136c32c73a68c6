#pragma once
// The waveform of the recording's own audio that the clip row and the
// recorded-audio lanes draw: the peaks of one recorded track (each of its
// files, a paused recording's later ones after their pauses) at every zoom,
// with the track's duration, kept between frames.
//
// Nothing is computed here: the peaks are made by the decoder as it decodes
// (`TrackSamples::peaks`), or read from the package's cache before that
// (`AudioPlayer::cached_peaks`), so that the frame costs the same for an
// hour as for a minute. The cache follows the player when its audio
// revision moves; every other frame costs one atomic read. The player's
// mutex is held only to copy a few shared pointers.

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

// Brings `cache` up to date with the player's recording track of kind
// `wanted`: its decoded files, each the copy at the lowest boost when a file
// is decoded at several, the first one's own time 0 at source time 0 and
// each later one's at its start (`DecodedTrack::start_ms`); while none of
// that kind is decoded, the files of the package's cached waveforms. When
// the cache is ready for that kind and the player's audio revision has not
// moved, returns at once without locking; when the files' peaks are the ones
// held, only the revision is noted. The duration is the latest end of a
// file (its start plus its peaks' duration, within its `end_ms`). While no
// file at source time 0 has peaks the cache is left as it was, and the next
// call looks again. GUI thread.
void waveform_peaks(WaveformCache& cache, audio::EditorAudio& audio, project::AudioTrackKind wanted);

// The highest peak over source time [from_ms, to_ms) across the files (a
// stretch shorter than a frame counts as the frame at `from_ms`; 0 where no
// file covers it), read from the zoom level whose buckets fit the stretch:
// the same few look-ups at any zoom and length. None while the cache is not
// ready.
std::optional<float> waveform_peak_over(const WaveformCache& cache, double from_ms, double to_ms);

// A cache holding one file of peaks `finest` (one per 256 frames at
// `sample_rate`) from source time 0, for tests and benchmarks that draw a
// waveform of their own.
WaveformCache waveform_of_peaks(std::vector<float> finest, std::uint32_t sample_rate,
                                project::AudioTrackKind kind = project::AudioTrackKind::Microphone);

}  // namespace kr::app
