#include "app/timeline/waveform.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/audio_player.hpp"
#include "audio/peak_pyramid.hpp"

namespace kr::app {
namespace {

// A file's stretch of source time: from its start for its peaks' duration,
// within its end.
WaveformFile placed(std::shared_ptr<const audio::PeakPyramid> peaks, double start_ms, double end_ms) {
  const double end = std::min(start_ms + peaks->duration_ms(), end_ms);
  return {std::move(peaks), start_ms, std::max(end, start_ms)};
}

bool by_start(const WaveformFile& a, const WaveformFile& b) { return a.start_ms < b.start_ms; }

// The decoded files of the chosen track with their peaks, in source-time
// order: per start, the copy at the lowest boost. Empty unless one starts at
// source time 0.
std::vector<WaveformFile> decoded_files(const audio::AudioPlayer& player, project::AudioTrackKind wanted) {
  std::vector<const audio::DecodedTrack*> chosen;
  for (const audio::DecodedTrack& track : player.tracks) {
    if (track.kind != wanted || !track.audio.peaks() || !track.audio.peaks()->valid()) continue;
    const auto same_start = std::find_if(chosen.begin(), chosen.end(),
                                         [&](const audio::DecodedTrack* c) { return c->start_ms == track.start_ms; });
    if (same_start == chosen.end()) {
      chosen.push_back(&track);
    } else if (track.boost_db < (*same_start)->boost_db) {
      *same_start = &track;
    }
  }
  std::vector<WaveformFile> files;
  for (const audio::DecodedTrack* track : chosen) files.push_back(placed(track->audio.peaks(), track->start_ms, track->end_ms));
  std::sort(files.begin(), files.end(), by_start);
  if (!files.empty() && files.front().start_ms != 0) files.clear();
  return files;
}

// The package's cached waveforms of the chosen track, as `decoded_files`.
std::vector<WaveformFile> cached_files(const audio::AudioPlayer& player, project::AudioTrackKind wanted) {
  std::vector<WaveformFile> files;
  for (const audio::CachedTrackPeaks& cached : player.cached_peaks) {
    if (cached.kind != wanted || !cached.peaks || !cached.peaks->valid()) continue;
    files.push_back(placed(cached.peaks, cached.start_ms, cached.end_ms));
  }
  std::sort(files.begin(), files.end(), by_start);
  if (!files.empty() && files.front().start_ms != 0) files.clear();
  return files;
}

std::vector<WaveformFile> waveform_files(audio::EditorAudio& audio, project::AudioTrackKind wanted) {
  std::lock_guard lock(audio.player->mutex);
  std::vector<WaveformFile> files = decoded_files(audio.player->state, wanted);
  if (files.empty()) files = cached_files(audio.player->state, wanted);
  return files;
}

bool same_peaks(const std::vector<WaveformFile>& kept, const std::vector<WaveformFile>& files) {
  return std::equal(kept.begin(), kept.end(), files.begin(), files.end(),
                    [](const WaveformFile& a, const WaveformFile& b) { return a.peaks == b.peaks; });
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
  const bool held = !cache.files.empty() && cache.kind == wanted;
  if (held && cache.revision == revision) return;
  std::vector<WaveformFile> files = waveform_files(audio, wanted);
  if (files.empty()) return;
  cache.revision = revision;
  if (held && same_peaks(cache.files, files)) return;
  double duration = 0;
  for (const WaveformFile& file : files) duration = std::max(duration, file.end_ms);
  cache.files = std::move(files);
  cache.kind = wanted;
  cache.duration_ms = duration;
}

std::optional<float> waveform_peak_over(const WaveformCache& cache, double from_ms, double to_ms) {
  if (!cache.ready()) return std::nullopt;
  float peak = 0;
  for (const WaveformFile& file : cache.files) {
    if (file.start_ms >= std::max(to_ms, from_ms + 1e-9) || file.end_ms <= from_ms) continue;
    const double to = std::min(to_ms, file.end_ms) - file.start_ms;
    peak = std::max(peak, file.peaks->peak_over_ms(from_ms - file.start_ms, to));
  }
  return peak;
}

WaveformCache waveform_of_peaks(std::vector<float> finest, std::uint32_t sample_rate, project::AudioTrackKind kind) {
  const std::uint64_t frames = finest.size() * audio::PeakPyramid::kBaseFrames;
  auto peaks = std::make_shared<const audio::PeakPyramid>(
      audio::PeakPyramid::from_finest(sample_rate, frames, std::move(finest)));
  WaveformCache cache;
  if (!peaks->valid()) return cache;
  cache.kind = kind;
  cache.duration_ms = peaks->duration_ms();
  cache.files.push_back({std::move(peaks), 0, cache.duration_ms});
  return cache;
}

}  // namespace kr::app
