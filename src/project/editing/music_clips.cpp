#include "project/editing/music_clips.hpp"

#include <cmath>
#include <utility>

#include "core/id.hpp"

namespace kr::project {
namespace {

double clip_end(const MusicClip& clip) { return clip.outputStartMs + clip.durationMs; }

bool adjoins_at_start(const MusicClip& clip, const std::vector<MusicClip>& clips) {
  for (const MusicClip& other : clips) {
    if (other.id != clip.id && std::fabs(clip_end(other) - clip.outputStartMs) < kMusicAdjoinMs) return true;
  }
  return false;
}

bool adjoins_at_end(const MusicClip& clip, const std::vector<MusicClip>& clips) {
  const double end = clip_end(clip);
  for (const MusicClip& other : clips) {
    if (other.id != clip.id && std::fabs(other.outputStartMs - end) < kMusicAdjoinMs) return true;
  }
  return false;
}

// `ratio` clamped to 0..1, a NaN giving 0.
double unit_ramp(double ratio) { return ratio > 0 ? (ratio < 1 ? ratio : 1) : 0; }

}  // namespace

std::optional<MusicClip> split_music_clip(MusicClip& clip, double t) {
  const double start = clip.outputStartMs;
  // Written so that a NaN anywhere refuses the split.
  if (!(start + kMinMusicSplitMs <= t && t <= start + clip.durationMs - kMinMusicSplitMs)) {
    return std::nullopt;
  }
  const double kept = t - start;
  MusicClip second = clip;
  second.id = core::new_id();
  second.outputStartMs = t;
  second.durationMs = clip.durationMs - kept;
  second.fileOffsetMs = clip.fileOffsetMs + kept;
  second.fadeInMs = kMusicSplitFadeMs;
  clip.durationMs = kept;
  clip.fadeOutMs = kMusicSplitFadeMs;
  return second;
}

std::vector<MusicFades> music_clip_fades(const std::vector<MusicClip>& clips) {
  std::vector<MusicFades> fades;
  fades.reserve(clips.size());
  for (const MusicClip& clip : clips) {
    MusicFades f;
    f.in = adjoins_at_start(clip, clips) ? 0 : std::fmax(clip.fadeInMs, 0.0);
    f.out = adjoins_at_end(clip, clips) ? 0 : std::fmax(clip.fadeOutMs, 0.0);
    const double total = f.in + f.out;
    if (total > 0 && clip.durationMs < total) {
      const double scale = clip.durationMs / total;
      f.in *= scale;
      f.out *= scale;
    }
    fades.push_back(f);
  }
  return fades;
}

double music_clip_fade_gain(const MusicClip& clip, double fade_in, double fade_out, double t) {
  const double in = fade_in <= 0 ? 1 : unit_ramp((t - clip.outputStartMs) / fade_in);
  const double out = fade_out <= 0 ? 1 : unit_ramp((clip_end(clip) - t) / fade_out);
  return in < out ? in : out;
}

}  // namespace kr::project
