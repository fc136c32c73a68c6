#include "app/timeline/waveform.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/audio_player.hpp"
#include "media/audio.hpp"

namespace kr::app {
namespace {

// A copy of the chosen track's decoded audio (its samples shared), taken
// under the player's mutex.
std::optional<media::DecodedAudio> waveform_track(audio::EditorAudio& audio, project::AudioTrackKind wanted) {
  std::lock_guard lock(audio.player->mutex);
  const audio::DecodedTrack* chosen = nullptr;
  for (const audio::DecodedTrack& track : audio.player->state.tracks) {
    if (track.kind != wanted || track.start_ms != 0 || !track.audio.samples) continue;
    if (!chosen || track.boost_db < chosen->boost_db) chosen = &track;
  }
  if (!chosen) return std::nullopt;
  return chosen->audio;
}

bool same_buffer(const std::weak_ptr<const std::vector<float>>& a,
                 const std::shared_ptr<const std::vector<float>>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

double track_duration_ms(const media::DecodedAudio& audio) {
  if (audio.sample_rate == 0) return 0;
  const double frames = static_cast<double>(audio.samples->size()) / std::max<std::uint16_t>(audio.channels, 1);
  return frames * 1000 / audio.sample_rate;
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
  const std::optional<media::DecodedAudio> track = waveform_track(audio, wanted);
  if (!track) return;
  if (cache.peaks && cache.kind == wanted && same_buffer(cache.source, track->samples)) {
    cache.revision = revision;
    return;
  }
  cache.peaks = media::audio_peaks(*track, kWaveformBuckets);
  cache.kind = wanted;
  cache.duration_ms = track_duration_ms(*track);
  cache.source = track->samples;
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
