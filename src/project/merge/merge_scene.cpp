#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/float_order.hpp"
#include "core/id.hpp"
#include "project/document/items.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/editing/track_clips.hpp"
#include "project/merge/merge_recording.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::project {
namespace {

using core::Json;

// Gaps between camera layouts of at most this length get no layout.
constexpr double kLeastGapMs = 1;

// The scene's output length: its slices end to end.
double output_length(const Scene& scene) {
  double total = 0;
  for (const Slice& slice : scene.slices) {
    if (slice.krCard) {
      total += std::fmax(slice.krCard->durationMs, 0.0);
    } else {
      const double scale = slice.timeScale > 0 ? slice.timeScale : 1;
      total += scale * std::fmax(slice.sourceEndMs - slice.sourceStartMs, 0.0);
    }
  }
  return total;
}

// The source scene's slices, or one plain recording slice over the appended
// recording when it has none; not yet moved.
std::vector<Slice> slices_to_append(const Scene& source, const JoinResult& join) {
  if (!source.slices.empty()) return source.slices;
  Slice slice;
  slice.id = core::new_id();
  slice.sourceEndMs = join.appended_duration_ms;
  return {std::move(slice)};
}

std::vector<AudioTrackKind> joined_audio_tracks(const JoinResult& join) {
  std::vector<AudioTrackKind> tracks;
  if (join.has_microphone) tracks.push_back(AudioTrackKind::Microphone);
  if (join.has_system_audio) tracks.push_back(AudioTrackKind::SystemAudio);
  return tracks;
}

void merge_audio_clips(Scene& target, const Scene& source, const std::vector<Slice>& new_slices,
                       const JoinResult& join, double v) {
  auto own = read_scene_audio_clips(target);
  auto added = read_scene_audio_clips(source);
  if (!own && !added) return;
  const auto tracks = joined_audio_tracks(join);
  std::vector<AudioClip> clips = own ? std::move(*own) : audio_clips_from_slices(target, tracks);
  if (!added) {
    Scene appended;
    appended.slices = new_slices;
    added = audio_clips_from_slices(appended, tracks);
  }
  for (AudioClip& clip : *added) {
    clip.id = core::new_id();
    clip.outputStartMs += v;
    clip.sourceStartMs += join.append_offset_ms;
    clip.sourceEndMs += join.append_offset_ms;
    clips.push_back(std::move(clip));
  }
  write_scene_audio_clips(target, std::move(clips));
}

// Copies of `items` with fresh ids, moved by `ab` in source time, appended to `to`.
template <class Item>
void append_moved(std::vector<Item>& to, const std::vector<Item>& items, double ab) {
  for (Item item : items) {
    item.id = core::new_id();
    item.sourceStartMs += ab;
    item.sourceEndMs += ab;
    to.push_back(std::move(item));
  }
}

const FileNameMap::mapped_type* mapped_name(const FileNameMap& names, std::string_view name) {
  auto found = names.find(name);
  return found == names.end() ? nullptr : &found->second;
}

void append_voice_overs(Scene& target, const Scene& source, double ab, const FileNameMap& names) {
  for (VoiceOver take : source.voiceOvers) {
    take.id = core::new_id();
    take.sourceStartMs += ab;
    if (const auto* name = mapped_name(names, take.fileName)) take.fileName = *name;
    if (auto* object = take.source.get_ptr<Json::object_t*>()) {
      auto original = object->find("krOriginal");
      if (original != object->end()) {
        const auto* text = original->second.get_ptr<const std::string*>();
        if (text) {
          if (const auto* name = mapped_name(names, *text)) original->second = *name;
        }
      }
    }
    target.voiceOvers.push_back(std::move(take));
  }
}

// Adds "screen-only" layouts over the parts of [s, e] that no camera layout
// of the scene overlaps.
void fill_camera_gap(std::vector<Layout>& layouts, double s, double e) {
  std::vector<std::pair<double, double>> covered;
  for (const Layout& layout : layouts) {
    if (s < layout.sourceEndMs && e > layout.sourceStartMs) {
      covered.emplace_back(layout.sourceStartMs, layout.sourceEndMs);
    }
  }
  std::stable_sort(covered.begin(), covered.end(),
                   [](const auto& a, const auto& b) { return core::float_total_less(a.first, b.first); });
  std::vector<std::pair<double, double>> gaps;
  double cursor = s;
  for (const auto& [start, end] : covered) {
    if (start > cursor + kLeastGapMs) gaps.emplace_back(cursor, start);
    cursor = std::fmax(cursor, end);
  }
  if (e > cursor + kLeastGapMs) gaps.emplace_back(cursor, e);
  for (const auto& [start, end] : gaps) layouts.push_back(new_layout(start, end, "screen-only"));
}

bool is_redistributed(const Track& track) {
  return track.kind == TimelineTrackKind::Text ||
         (track.kind == TimelineTrackKind::Video && track.role == kOverlayRole);
}

// The target's track list is written only when the source adds to it, so a
// stored list keeps what its reader leaves out (entries that do not read)
// through a merge that does not touch it; the same holds for media.
void merge_tracks(Scene& target, const Scene& source, double v, double ab) {
  std::vector<Track> added = read_scene_tracks(source);
  const bool contributes = std::any_of(added.begin(), added.end(), [](const Track& track) {
    return !is_redistributed(track) || !track.clips.empty();
  });
  if (!contributes) return;
  std::vector<Track> tracks = read_scene_tracks(target);
  for (Track& track : added) {
    for (Clip& clip : track.clips) {
      clip.id = core::new_id();
      clip.outputStartMs += v;
      if (clip.link) clip.link->sourceMs += ab;
    }
    if (is_redistributed(track)) {
      for (Clip& clip : track.clips) tracks_insert_clip(tracks, std::move(clip));
    } else {
      track.id = core::new_id();
      tracks.push_back(std::move(track));
    }
  }
  write_scene_tracks(target, std::move(tracks));
}

void merge_media(Scene& target, const Scene& source) {
  std::vector<MediaItem> media = read_scene_media(target);
  bool added = false;
  for (MediaItem& item : read_scene_media(source)) {
    const bool known = std::any_of(media.begin(), media.end(),
                                   [&](const MediaItem& m) { return m.id == item.id; });
    if (known) continue;
    media.push_back(std::move(item));
    added = true;
  }
  if (added) write_scene_media(target, std::move(media));
}

}  // namespace

void merge_scene_recording(Scene& target, const Scene& source, const JoinResult& join,
                           const FileNameMap& names) {
  const double v = output_length(target);
  const double ab = join.append_offset_ms;

  std::vector<Slice> new_slices = slices_to_append(source, join);
  merge_audio_clips(target, source, new_slices, join, v);
  append_moved(target.slices, new_slices, ab);

  append_moved(target.zooms, source.zooms, ab);
  append_moved(target.layouts, source.layouts, ab);
  append_moved(target.masks, source.masks, ab);
  append_voice_overs(target, source, ab, names);

  for (const auto& [s, e] : join.no_camera_ranges) fill_camera_gap(target.layouts, s, e);
  std::stable_sort(target.layouts.begin(), target.layouts.end(), [](const Layout& a, const Layout& b) {
    return core::float_total_less(a.sourceStartMs, b.sourceStartMs);
  });

  merge_tracks(target, source, v, ab);
  merge_media(target, source);
}

}  // namespace kr::project
