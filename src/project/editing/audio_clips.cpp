#include "project/editing/audio_clips.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/float_order.hpp"
#include "core/id.hpp"

namespace kr::project {
namespace {

// The tolerance when a gap is measured against a clip's length, in ms.
constexpr double kGapToleranceMs = 1e-6;

template <class Clips>
auto find_clip(Clips& clips, std::string_view id) {
  return std::find_if(clips.begin(), clips.end(), [&](const AudioClip& c) { return c.id == id; });
}

bool range_is_free_of(double start, double end, const AudioClip& clip) {
  return end <= clip.outputStartMs || start >= audio_clip_output_end(clip);
}

double clamp_into(double value, double low, double high) { return std::fmin(std::fmax(value, low), high); }

// Keeps `candidate` when nothing is kept yet or it is strictly nearer to `wanted`.
void keep_nearer(std::optional<double>& best, double candidate, double wanted) {
  if (!best || std::fabs(candidate - wanted) < std::fabs(*best - wanted)) best = candidate;
}

}  // namespace

double audio_clip_output_length(const AudioClip& clip) {
  return std::fmax(clip.sourceEndMs - clip.sourceStartMs, 0.0) / std::fmax(clip.speed, 0.01);
}

double audio_clip_output_end(const AudioClip& clip) {
  return clip.outputStartMs + audio_clip_output_length(clip);
}

std::vector<AudioClip> audio_clips_from_slices(const Scene& scene,
                                               const std::vector<AudioTrackKind>& tracks) {
  std::vector<AudioClip> clips;
  double t = 0;
  for (const Slice& slice : scene.slices) {
    if (slice.krCard) {
      t += std::fmax(slice.krCard->durationMs, 0.0);
      continue;
    }
    const bool scaled = slice.timeScale > 0;
    for (AudioTrackKind kind : tracks) {
      AudioClip clip;
      clip.id = core::new_id();
      clip.track = kind;
      clip.outputStartMs = t;
      clip.sourceStartMs = slice.sourceStartMs;
      clip.sourceEndMs = slice.sourceEndMs;
      clip.speed = scaled ? std::fmax(1 / slice.timeScale, 0.01) : 1;
      clip.volume = kind == AudioTrackKind::Microphone ? slice.volume : slice.systemAudioVolume;
      clips.push_back(std::move(clip));
    }
    t += (scaled ? slice.timeScale : 1) * std::fmax(slice.sourceEndMs - slice.sourceStartMs, 0.0);
  }
  return clips;
}

std::vector<const AudioClip*> audio_clips_in_layer(const std::vector<AudioClip>& clips,
                                                   std::uint32_t layer, std::string_view exclude_id) {
  std::vector<const AudioClip*> out;
  for (const AudioClip& clip : clips) {
    if (clip.layer == layer && clip.id != exclude_id) out.push_back(&clip);
  }
  std::stable_sort(out.begin(), out.end(), [](const AudioClip* a, const AudioClip* b) {
    return core::float_total_less(a->outputStartMs, b->outputStartMs);
  });
  return out;
}

bool audio_layer_is_free(const std::vector<AudioClip>& clips, std::uint32_t layer, double start,
                         double end, std::string_view exclude_id) {
  for (const AudioClip* other : audio_clips_in_layer(clips, layer, exclude_id)) {
    if (!range_is_free_of(start, end, *other)) return false;
  }
  return true;
}

AudioFreeRange audio_clip_free_range(const std::vector<AudioClip>& clips, std::string_view id) {
  auto it = find_clip(clips, id);
  if (it == clips.end()) return {};
  const double start = it->outputStartMs;
  const double end = audio_clip_output_end(*it);
  AudioFreeRange range;
  // fmax and fmin pass over a NaN once a value has been found.
  for (const AudioClip* other : audio_clips_in_layer(clips, it->layer, it->id)) {
    const double other_end = audio_clip_output_end(*other);
    if (other->outputStartMs < start) {
      range.before = range.before ? std::fmax(*range.before, other_end) : other_end;
    }
    if (other_end > end) {
      range.after = range.after ? std::fmin(*range.after, other->outputStartMs) : other->outputStartMs;
    }
  }
  return range;
}

std::optional<double> nearest_free_audio_slot(const std::vector<AudioClip>& clips,
                                              std::uint32_t layer, double length,
                                              double wanted_start, std::string_view exclude_id) {
  const double wanted = std::fmax(wanted_start, 0.0);
  double cursor = 0;  // the end of the occupied time so far
  std::optional<double> best;
  for (const AudioClip* other : audio_clips_in_layer(clips, layer, exclude_id)) {
    const double gap_end = other->outputStartMs;
    if (length <= gap_end - cursor + kGapToleranceMs) {
      keep_nearer(best, clamp_into(wanted, cursor, std::fmax(gap_end - length, cursor)), wanted);
    }
    cursor = std::fmax(cursor, audio_clip_output_end(*other));
  }
  // The open room after the last clip takes any finite length.
  if (std::isfinite(length)) keep_nearer(best, std::fmax(wanted, cursor), wanted);
  return best;
}

bool place_audio_clip(std::vector<AudioClip>& clips, std::string_view id, std::uint32_t layer,
                      double wanted_start) {
  auto it = find_clip(clips, id);
  if (it == clips.end()) return false;
  const double length = audio_clip_output_length(*it);
  double start = std::fmax(wanted_start, 0.0);
  if (!audio_layer_is_free(clips, layer, start, start + length, id)) {
    auto slot = nearest_free_audio_slot(clips, layer, length, start, id);
    if (!slot) return false;
    start = *slot;
  }
  it->layer = layer;
  it->outputStartMs = start;
  return true;
}

std::optional<std::uint32_t> shift_audio_clip_layer(std::vector<AudioClip>& clips,
                                                    std::string_view id, std::int32_t delta) {
  if (clips.empty()) return std::nullopt;
  std::int64_t top = 0;
  for (const AudioClip& clip : clips) top = std::max<std::int64_t>(top, std::int64_t{clip.layer} + 1);
  top = std::min<std::int64_t>(top, std::numeric_limits<std::uint32_t>::max());
  auto it = find_clip(clips, id);
  if (it == clips.end()) return std::nullopt;
  const auto target = static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{it->layer} + delta, 0, top));
  if (!place_audio_clip(clips, id, target, it->outputStartMs)) return std::nullopt;
  compact_audio_clip_layers(clips);
  return it->layer;
}

void compact_audio_clip_layers(std::vector<AudioClip>& clips) {
  std::vector<std::uint32_t> layers;
  layers.reserve(clips.size());
  for (const AudioClip& clip : clips) layers.push_back(clip.layer);
  std::sort(layers.begin(), layers.end());
  layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
  for (AudioClip& clip : clips) {
    clip.layer = static_cast<std::uint32_t>(
        std::lower_bound(layers.begin(), layers.end(), clip.layer) - layers.begin());
  }
}

std::optional<AudioClip> split_audio_clip_at(AudioClip& clip, double t) {
  const double start = clip.outputStartMs;
  // Written so that a NaN anywhere refuses the split.
  if (!(start + kMinAudioSplitMs < t && t < audio_clip_output_end(clip) - kMinAudioSplitMs)) {
    return std::nullopt;
  }
  const double split_point = clip.sourceStartMs + (t - start) * std::fmax(clip.speed, 0.01);
  AudioClip second = clip;
  second.id = core::new_id();
  second.outputStartMs = t;
  second.sourceStartMs = split_point;
  clip.sourceEndMs = split_point;
  return second;
}

std::optional<std::string> split_audio_clip(std::vector<AudioClip>& clips, std::string_view id,
                                            double t, bool to_free_layer) {
  auto it = find_clip(clips, id);
  if (it == clips.end()) return std::nullopt;
  auto second = split_audio_clip_at(*it, t);
  if (!second) return std::nullopt;
  if (to_free_layer) {
    const double end = audio_clip_output_end(*second);
    std::uint32_t layer = second->layer;
    do {
      if (layer == std::numeric_limits<std::uint32_t>::max()) break;
      ++layer;
    } while (!audio_layer_is_free(clips, layer, t, end, ""));
    second->layer = layer;
  }
  std::string second_id = second->id;
  clips.insert(it + 1, std::move(*second));
  return second_id;
}

}  // namespace kr::project
