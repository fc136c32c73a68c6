#include "app/timeline/waveform.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/audio_player.hpp"
#include "media/audio.hpp"

namespace kr::app {
namespace {

// A copy of the chosen track's samples (shared, not copied), taken under
// the player's mutex.
std::optional<audio::TrackSamples> waveform_track(audio::EditorAudio& audio, project::AudioTrackKind wanted) {
  std::lock_guard lock(audio.player->mutex);
  const audio::DecodedTrack* chosen = nullptr;
  for (const audio::DecodedTrack& track : audio.player->state.tracks) {
    if (track.kind != wanted || track.start_ms != 0 || !track.audio.owner()) continue;
    if (!chosen || track.boost_db < chosen->boost_db) chosen = &track;
  }
  if (!chosen) return std::nullopt;
  return chosen->audio;
}

bool same_buffer(const std::weak_ptr<const void>& a, const std::shared_ptr<const void>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

double track_duration_ms(const audio::TrackSamples& track) {
  if (track.sample_rate() == 0) return 0;
  return static_cast<double>(track.frames()) * 1000 / track.sample_rate();
}

}  // namespace

project::AudioTrackKind waveform_track_kind(const std::vector<project::AudioTrackKind>& recorded) {
  const bool microphone = std::find(recorded.begin(), recorded.end(), project::AudioTrackKind::Microphone) !=
                          recorded.end();
  return microphone || recorded.empty() ? project::AudioTrackKind::Microphone
                                        : project::AudioTrackKind::SystemAudio;
}

void waveform_peaks(WaveformCache& cache, audio::EditorAudio& audio, project::AudioTrackKind wanted) {
  // Read before the look-up, so that a change during it shows next frame.
  const std::uint64_t revision = audio.counters->audio_revision.load(std::memory_order_acquire);
  if (cache.peaks && cache.kind == wanted && cache.revision == revision) return;
  const std::optional<audio::TrackSamples> track = waveform_track(audio, wanted);
  if (!track) return;
  if (cache.peaks && cache.kind == wanted && same_buffer(cache.source, track->owner())) {
    cache.revision = revision;
    return;
  }
  cache.peaks = audio::track_peaks(*track, kWaveformBuckets);
  cache.kind = wanted;
  cache.duration_ms = track_duration_ms(*track);
  cache.source = track->owner();
  cache.revision = revision;
}

std::optional<float> waveform_peak_at(const WaveformCache& cache, double source_ms) {
  if (!cache.peaks || cache.peaks->empty() || !(cache.duration_ms > 0)) return std::nullopt;
  const std::size_t n = cache.peaks->size();
  const double quotient = std::floor(source_ms / cache.duration_ms * static_cast<double>(n));
  const std::size_t bucket =
      quotient > 0 ? static_cast<std::size_t>(std::min(quotient, static_cast<double>(n - 1))) : 0;
  return (*cache.peaks)[bucket];
}

}  // namespace kr::app
