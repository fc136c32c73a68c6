#include "app/timeline/waveform.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/audio_player.hpp"
#include "media/audio.hpp"

namespace kr::app {
namespace {

// One file of the track: its samples (shared, not copied) and where it lies
// in source time.
struct TrackFile {
  audio::TrackSamples samples;
  double start_ms = 0;
  double end_ms = 0;
};

double track_duration_ms(const audio::TrackSamples& track) {
  if (track.sample_rate() == 0) return 0;
  return static_cast<double>(track.frames()) * 1000 / track.sample_rate();
}

// The files of the chosen track in source-time order, taken under the
// player's mutex: per start, the copy at the lowest boost. Empty unless one
// starts at source time 0.
std::vector<TrackFile> waveform_files(audio::EditorAudio& audio, project::AudioTrackKind wanted) {
  std::lock_guard lock(audio.player->mutex);
  std::vector<const audio::DecodedTrack*> chosen;
  for (const audio::DecodedTrack& track : audio.player->state.tracks) {
    if (track.kind != wanted || !track.audio.owner()) continue;
    const auto same_start = std::find_if(chosen.begin(), chosen.end(),
                                         [&](const audio::DecodedTrack* c) { return c->start_ms == track.start_ms; });
    if (same_start == chosen.end()) {
      chosen.push_back(&track);
    } else if (track.boost_db < (*same_start)->boost_db) {
      *same_start = &track;
    }
  }
  std::sort(chosen.begin(), chosen.end(), [](const auto* a, const auto* b) { return a->start_ms < b->start_ms; });
  std::vector<TrackFile> files;
  if (chosen.empty() || chosen.front()->start_ms != 0) return files;
  for (const audio::DecodedTrack* track : chosen) {
    const double end = std::min(track->start_ms + track_duration_ms(track->audio), track->end_ms);
    files.push_back({track->audio, track->start_ms, std::max(end, track->start_ms)});
  }
  return files;
}

bool same_buffers(const std::vector<std::weak_ptr<const void>>& kept, const std::vector<TrackFile>& files) {
  if (kept.size() != files.size()) return false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::shared_ptr<const void> owner = files[i].samples.owner();
    if (kept[i].owner_before(owner) || owner.owner_before(kept[i])) return false;
  }
  return true;
}

// The peaks of `files` over `duration_ms` in `buckets` buckets: each file's
// own peaks in the buckets its stretch of source time covers.
std::vector<float> files_peaks(const std::vector<TrackFile>& files, double duration_ms, std::size_t buckets) {
  if (files.size() == 1 || !(duration_ms > 0)) return audio::track_peaks(files.front().samples, buckets);
  std::vector<float> peaks(buckets, 0.0f);
  const double per_ms = static_cast<double>(buckets) / duration_ms;
  for (const TrackFile& file : files) {
    const auto first = std::min(static_cast<std::size_t>(std::floor(file.start_ms * per_ms)), buckets - 1);
    const auto last = std::clamp(static_cast<std::size_t>(std::ceil(file.end_ms * per_ms)), first + 1, buckets);
    const std::vector<float> own = audio::track_peaks(file.samples, last - first);
    for (std::size_t i = 0; i < own.size() && first + i < buckets; ++i) {
      peaks[first + i] = std::max(peaks[first + i], own[i]);
    }
  }
  return peaks;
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
  const std::vector<TrackFile> files = waveform_files(audio, wanted);
  if (files.empty()) return;
  if (cache.peaks && cache.kind == wanted && same_buffers(cache.sources, files)) {
    cache.revision = revision;
    return;
  }
  double duration = 0;
  for (const TrackFile& file : files) duration = std::max(duration, file.end_ms);
  if (files.size() == 1) duration = track_duration_ms(files.front().samples);
  cache.peaks = files_peaks(files, duration, kWaveformBuckets);
  cache.kind = wanted;
  cache.duration_ms = duration;
  cache.sources.clear();
  for (const TrackFile& file : files) cache.sources.push_back(file.samples.owner());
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
