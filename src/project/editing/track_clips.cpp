#include "project/editing/track_clips.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/float_order.hpp"
#include "core/id.hpp"

namespace kr::project {
namespace {

// The speed a track clip plays at on the output timeline (fmax: NaN gives 0.01).
double played_speed(const Clip& clip) { return std::fmax(clip.speed, 0.01); }

bool is_text_track(const Track& track) { return track.kind == TimelineTrackKind::Text; }

bool is_overlay_track(const Track& track) {
  return track.kind == TimelineTrackKind::Video && track.role && *track.role == kOverlayRole;
}

bool in_family(const Track& track, const Clip& clip) {
  return clip.text ? is_text_track(track) : is_overlay_track(track);
}

bool has_room(const Track& track, const Clip& clip) {
  return std::all_of(track.clips.begin(), track.clips.end(),
                     [&](const Clip& other) { return clips_are_free(other, clip); });
}

Track new_text_track() {
  Track track;
  track.id = core::new_id();
  track.kind = TimelineTrackKind::Text;
  return track;
}

}  // namespace

double clip_output_end(const Clip& clip) {
  return clip.outputStartMs + std::fmax(clip.sourceEndMs - clip.sourceStartMs, 0.0) / played_speed(clip);
}

bool clips_are_free(const Clip& a, const Clip& b) {
  return clip_output_end(b) <= a.outputStartMs || b.outputStartMs >= clip_output_end(a);
}

Clip new_text_clip(double output_start_ms, double duration_ms, std::string text) {
  Clip clip;
  clip.id = core::new_id();
  clip.text = default_text_style(std::move(text));
  clip.animIn = ClipAnim{"words", kClipAnimMs};
  clip.animOut = ClipAnim{"blur", kClipAnimMs};
  clip.outputStartMs = output_start_ms;
  clip.sourceStartMs = 0;
  clip.sourceEndMs = duration_ms > kMinClipMs ? duration_ms : kMinClipMs;
  clip.speed = 1;
  return clip;
}

Clip new_media_clip(const MediaItem& media, double output_start_ms, double duration_ms) {
  Clip clip;
  clip.id = core::new_id();
  clip.media = media.id;
  clip.placement = "center";
  clip.animIn = ClipAnim{"fade", kClipAnimMs};
  clip.animOut = ClipAnim{"fade", kClipAnimMs};
  clip.volume = 0.0;
  clip.cornerRatio = 0.03;
  clip.shadow = 0.5;
  clip.outputStartMs = output_start_ms;
  clip.sourceStartMs = 0;
  clip.speed = 1;
  // fmin and fmax pass over a NaN, so a NaN length of either kind is ignored.
  double length = duration_ms;
  if (media.kind == MediaKind::Video && media.durationMs) length = std::fmin(length, *media.durationMs);
  clip.sourceEndMs = std::fmax(length, kMinClipMs);
  return clip;
}

Track new_overlay_track() {
  Track track;
  track.id = core::new_id();
  track.kind = TimelineTrackKind::Video;
  track.role = std::string(kOverlayRole);
  return track;
}

const Clip* find_track_clip(const std::vector<Track>& tracks, std::string_view id) {
  for (const Track& track : tracks) {
    for (const Clip& clip : track.clips) {
      if (clip.id == id) return &clip;
    }
  }
  return nullptr;
}

Clip* find_track_clip(std::vector<Track>& tracks, std::string_view id) {
  return const_cast<Clip*>(find_track_clip(std::as_const(tracks), id));
}

std::size_t tracks_insert_clip(std::vector<Track>& tracks, Clip clip) {
  std::size_t index = 0;
  while (index < tracks.size() && !(in_family(tracks[index], clip) && has_room(tracks[index], clip))) {
    ++index;
  }
  if (index == tracks.size()) tracks.push_back(clip.text ? new_text_track() : new_overlay_track());
  auto& clips = tracks[index].clips;
  clips.push_back(std::move(clip));
  std::stable_sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) {
    return core::float_total_less(a.outputStartMs, b.outputStartMs);
  });
  return index;
}

std::optional<std::string> split_track_clip(std::vector<Track>& tracks, std::string_view id,
                                            double t) {
  for (Track& track : tracks) {
    for (auto it = track.clips.begin(); it != track.clips.end(); ++it) {
      if (it->id != id) continue;
      Clip& first = *it;
      const double start = first.outputStartMs;
      // Written so that a NaN anywhere refuses the split.
      if (!(start + kMinClipMs < t && t < clip_output_end(first) - kMinClipMs)) return std::nullopt;
      const double split_point = first.sourceStartMs + (t - start) * played_speed(first);

      Clip second = first;
      second.id = core::new_id();
      second.outputStartMs = t;
      second.sourceStartMs = split_point;
      if (second.link) second.link->sourceMs += t - start;
      second.animIn.reset();

      first.sourceEndMs = split_point;
      first.animOut.reset();
      std::string second_id = second.id;
      track.clips.insert(it + 1, std::move(second));
      return second_id;
    }
  }
  return std::nullopt;
}

bool tracks_remove_clip(std::vector<Track>& tracks, std::string_view id) {
  bool removed = false;
  for (Track& track : tracks) {
    const auto erased = std::erase_if(track.clips, [&](const Clip& clip) { return clip.id == id; });
    removed = removed || erased > 0;
  }
  std::erase_if(tracks, [](const Track& track) {
    return track.clips.empty() && (is_text_track(track) || is_overlay_track(track));
  });
  return removed;
}

}  // namespace kr::project
