#include "engine/audio_lanes.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/float_order.hpp"
#include "core/id.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::engine {

namespace {

using project::audio_clip_output_end;
using project::AudioClip;
using project::AudioTrackKind;
using project::MusicClip;
using StoredAudio = std::optional<std::vector<AudioClip>>;

// A boost in dB clamped to 0..24; `fallback` when absent or not finite.
double clamped_boost(std::optional<double> db, double fallback) {
  if (!db || !std::isfinite(*db)) return fallback;
  return std::clamp(*db, 0.0, kMaxBoostDb);
}

// Two ranges overlap when each starts before the other ends; touching ends
// do not, and nothing overlaps a range with a NaN end.
bool overlaps(double a_start, double a_end, double b_start, double b_end) {
  return a_start < b_end && b_start < a_end;
}

LaneItem placed_item(std::string id, double start, double length, std::uint32_t lane) {
  LaneItem item;
  item.id = std::move(id);
  item.outputStartMs = start;
  item.sourceStartMs = 0;
  item.sourceEndMs = length;
  item.layer = lane;
  return item;
}

// The lanes as they fill while packing: per lane the ranges placed on it,
// sorted by (start, end). The ranges of one lane never overlap, so in that
// order their ends never decrease either, and the last range starting before
// a query's end is the only one that can reach into the query. Ranges with a
// NaN bound overlap nothing and are not kept.
class LaneOccupancy {
 public:
  bool is_free(std::uint32_t lane, double start, double end) const {
    const auto found = lanes_.find(lane);
    if (found == lanes_.end()) return true;
    const std::vector<Range>& ranges = found->second;
    const auto after = std::lower_bound(ranges.begin(), ranges.end(), end,
                                        [](const Range& r, double e) { return r.start < e; });
    if (after == ranges.begin()) return true;
    return !overlaps(start, end, std::prev(after)->start, std::prev(after)->end);
  }

  std::uint32_t lowest_free(double start, double end) const {
    std::uint32_t lane = 0;
    while (!is_free(lane, start, end) && lane < std::numeric_limits<std::uint32_t>::max()) ++lane;
    return lane;
  }

  void add(std::uint32_t lane, double start, double end) {
    if (std::isnan(start) || std::isnan(end)) return;
    std::vector<Range>& ranges = lanes_[lane];
    const Range range{start, end};
    ranges.insert(std::upper_bound(ranges.begin(), ranges.end(), range), range);
  }

 private:
  struct Range {
    double start;
    double end;
    friend bool operator<(const Range& a, const Range& b) {
      return a.start < b.start || (a.start == b.start && a.end < b.end);
    }
  };
  std::unordered_map<std::uint32_t, std::vector<Range>> lanes_;
};

// The music of the project and whether the first scene stores its own list.
struct ProjectMusic {
  std::vector<MusicClip> clips;
  bool stored = false;
};

ProjectMusic music_of(const project::Project& project, const SegmentList& segments) {
  ProjectMusic music;
  if (!project.config.audio.backgroundAudioFileName) return music;
  if (!project.scenes.empty()) {
    if (auto stored = project::read_scene_music_clips(project.scenes.front())) {
      music.clips = std::move(*stored);
      music.stored = true;
      return music;
    }
  }
  MusicClip derived;
  derived.id = "music";
  derived.durationMs = segments.output_length_ms();
  derived.fadeInMs = 1000;
  derived.fadeOutMs = 1000;
  music.clips.push_back(std::move(derived));
  return music;
}

// The lowest lane on which `start`..`end` overlaps none of `items`.
std::uint32_t lowest_lane_clear_of(const std::vector<LaneItem>& items, double start, double end) {
  std::unordered_set<std::uint32_t> taken;
  for (const LaneItem& item : items) {
    if (overlaps(start, end, item.outputStartMs, audio_clip_output_end(item))) taken.insert(item.layer);
  }
  std::uint32_t lane = 0;
  while (taken.contains(lane)) ++lane;
  return lane;
}

// The first item with each id.
std::unordered_map<std::string_view, const LaneItem*> items_by_id(std::span<const LaneItem> items) {
  std::unordered_map<std::string_view, const LaneItem*> index;
  index.reserve(items.size());
  for (const LaneItem& item : items) index.emplace(item.id, &item);
  return index;
}

const LaneItem* find_item(const std::unordered_map<std::string_view, const LaneItem*>& index,
                          std::string_view prefix, std::string_view id) {
  if (prefix.empty()) {
    const auto found = index.find(id);
    return found == index.end() ? nullptr : found->second;
  }
  std::string key;
  key.reserve(prefix.size() + id.size());
  key.append(prefix).append(id);
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

}  // namespace

LaneItemKind lane_item_kind(std::string_view id) {
  if (id.starts_with(kVoiceOverItemPrefix)) return LaneItemKind::VoiceOver;
  if (id.starts_with(kMusicItemPrefix)) return LaneItemKind::Music;
  return LaneItemKind::RecordedAudio;
}

std::vector<AudioClipPlacement> scene_audio_clips(const project::Scene& scene,
                                                  const std::vector<AudioTrackKind>& tracks,
                                                  const project::AudioConfig& audio) {
  return scene_audio_clips(scene, tracks, audio, project::read_scene_audio_clips(scene));
}

std::vector<AudioClipPlacement> scene_audio_clips(const project::Scene& scene,
                                                  const std::vector<AudioTrackKind>& tracks,
                                                  const project::AudioConfig& audio, const StoredAudio& stored) {
  const double mic_boost = clamped_boost(audio.krMicrophoneBoostDb, 0);
  const auto wanted = [&](AudioTrackKind kind) {
    return std::find(tracks.begin(), tracks.end(), kind) != tracks.end();
  };
  std::vector<AudioClipPlacement> placements;

  if (stored) {
    for (const AudioClip& clip : *stored) {
      if (!wanted(clip.track)) continue;
      AudioClipPlacement p;
      p.id = clip.id;
      p.output_start_ms = clip.outputStartMs;
      p.output_end_ms = project::audio_clip_output_end(clip);
      p.source_start_ms = clip.sourceStartMs;
      p.source_end_ms = clip.sourceEndMs;
      p.speed = clip.speed;
      p.layer = clip.layer;
      p.track = clip.track;
      if (clip.track == AudioTrackKind::Microphone) {
        p.volume = clip.volume * audio.volume;
        p.muted = clip.muted || audio.muteMicrophone;
        p.boost_db = clamped_boost(clip.krBoostDb, mic_boost);
      } else {
        p.volume = clip.volume;
        p.muted = clip.muted || audio.muteSystemAudio;
        p.boost_db = clamped_boost(clip.krBoostDb, 0);
      }
      placements.push_back(std::move(p));
    }
    return placements;
  }

  const SegmentList segments = timeline_segments(scene.slices);
  for (std::size_t i = 0; i < scene.slices.size(); ++i) {
    const project::Slice& slice = scene.slices[i];
    if (slice.krCard) continue;
    for (AudioTrackKind kind : tracks) {
      AudioClipPlacement p;
      p.id = slice.id;
      p.output_start_ms = segments[i].output_start_ms;
      p.output_end_ms = segments[i].output_end_ms;
      p.source_start_ms = slice.sourceStartMs;
      p.source_end_ms = slice.sourceEndMs;
      p.speed = slice.timeScale > 0 ? 1 / slice.timeScale : 1;
      p.track = kind;
      if (kind == AudioTrackKind::Microphone) {
        p.volume = slice.volume * audio.volume;
        p.boost_db = mic_boost;
        p.muted = audio.muteMicrophone;
      } else {
        p.volume = slice.systemAudioVolume;
        p.muted = audio.muteSystemAudio;
      }
      placements.push_back(std::move(p));
    }
  }
  return placements;
}

std::vector<VoiceOverPlacement> voice_over_placements(const project::Scene& scene,
                                                      const SegmentList& segments) {
  std::vector<VoiceOverPlacement> placements;
  if (segments.empty()) return placements;
  const double video_end = segments.output_length_ms();
  for (const project::VoiceOver& take : scene.voiceOvers) {
    if (take.fileName.empty() || !(take.voiceoverDurationMs > 0)) continue;
    const auto start = timeline_output_time(segments, take.sourceStartMs);
    if (!start) continue;
    const double scale = take.timeScale > 0 ? take.timeScale : 1;
    const double end = std::min(*start + take.voiceoverDurationMs * scale, video_end);
    if (!(*start < end)) continue;
    VoiceOverPlacement p;
    p.id = take.id;
    p.file_name = take.fileName;
    p.output_start_ms = *start;
    p.output_end_ms = end;
    p.file_offset_ms = take.krFileOffsetMs > 0 ? take.krFileOffsetMs : 0;
    p.volume = take.volume;
    p.boost_db = clamped_boost(take.krBoostDb, 0);
    p.lane = take.krLayer;
    p.disabled = take.isDisabled;
    placements.push_back(std::move(p));
  }
  std::stable_sort(placements.begin(), placements.end(),
                   [](const VoiceOverPlacement& a, const VoiceOverPlacement& b) {
                     return core::float_total_less(a.output_start_ms, b.output_start_ms);
                   });
  return placements;
}

std::optional<std::string> split_voice_over(project::Scene& scene, const SegmentList& segments,
                                            std::string_view id, double t) {
  const std::vector<VoiceOverPlacement> placements = voice_over_placements(scene, segments);
  const auto placement = std::find_if(placements.begin(), placements.end(),
                                      [&](const VoiceOverPlacement& p) { return p.id == id; });
  if (placement == placements.end()) return std::nullopt;
  // Written so that a NaN refuses the split.
  if (!(t - placement->output_start_ms >= kMinVoiceOverSplitMs &&
        placement->output_end_ms - t >= kMinVoiceOverSplitMs)) {
    return std::nullopt;
  }
  const auto source = timeline_source_time(segments, t);
  if (!source) return std::nullopt;
  const auto take = std::find_if(scene.voiceOvers.begin(), scene.voiceOvers.end(),
                                 [&](const project::VoiceOver& v) { return v.id == id; });
  if (take == scene.voiceOvers.end()) return std::nullopt;

  // The take plays its file stretched by its timeScale, so the output time
  // into it is that much file time divided by the scale.
  const double scale = take->timeScale > 0 ? take->timeScale : 1;
  const double played = (t - placement->output_start_ms) / scale;
  project::VoiceOver second = *take;
  second.id = core::new_id();
  second.sourceStartMs = *source;
  second.voiceoverDurationMs = take->voiceoverDurationMs - played;
  second.krFileOffsetMs = placement->file_offset_ms + played;
  take->voiceoverDurationMs = played;
  std::string new_id = second.id;
  scene.voiceOvers.insert(take + 1, std::move(second));
  return new_id;
}

std::vector<MusicClip> project_music_clips(const project::Project& project,
                                           const SegmentList& segments) {
  return music_of(project, segments).clips;
}

namespace {

// Sets the lane and start of `target` from `item`; true when either changed.
template <class Target>
bool take_lane_and_start(Target& target, const LaneItem& item) {
  const bool changed = target.layer != item.layer || target.outputStartMs != item.outputStartMs;
  target.layer = item.layer;
  target.outputStartMs = item.outputStartMs;
  return changed;
}

// `lane_items` of a project that has a scene, whose `krAudioClips` were read
// into `stored`.
std::vector<LaneItem> collect_lane_items(const project::Project& project, const SegmentList& segments,
                                         const StoredAudio& stored) {
  const project::Scene& scene = project.scenes.front();
  std::vector<LaneItem> items;
  if (stored) items = *stored;
  for (VoiceOverPlacement& p : voice_over_placements(scene, segments)) {
    items.push_back(placed_item(std::string(kVoiceOverItemPrefix) + p.id, p.output_start_ms,
                                p.output_end_ms - p.output_start_ms, p.lane));
  }
  ProjectMusic music = music_of(project, segments);
  for (const MusicClip& clip : music.clips) {
    LaneItem item = placed_item(std::string(kMusicItemPrefix) + clip.id, clip.outputStartMs,
                                clip.durationMs, clip.layer);
    if (!music.stored) item.layer = lowest_lane_clear_of(items, item.outputStartMs, audio_clip_output_end(item));
    items.push_back(std::move(item));
  }
  return items;
}

// `write_lanes` of a project that has a scene, whose `krAudioClips` were read
// into `stored`. A stored list none of whose entries changes is left as it
// is, so that a list that is already right is not rewritten on every edit.
void write_lanes_over(project::Project& project, const SegmentList& segments,
                      std::span<const LaneItem> items, StoredAudio stored) {
  project::Scene& scene = project.scenes.front();
  const auto index = items_by_id(items);

  if (stored) {
    bool changed = false;
    for (AudioClip& clip : *stored) {
      if (const LaneItem* item = find_item(index, "", clip.id)) changed |= take_lane_and_start(clip, *item);
    }
    if (changed) project::write_scene_audio_clips(scene, std::move(stored));
  }

  const std::vector<VoiceOverPlacement> placements = voice_over_placements(scene, segments);
  std::unordered_map<std::string_view, const VoiceOverPlacement*> placed_takes;
  for (const VoiceOverPlacement& p : placements) placed_takes.emplace(p.id, &p);
  for (project::VoiceOver& take : scene.voiceOvers) {
    const LaneItem* item = find_item(index, kVoiceOverItemPrefix, take.id);
    if (!item) continue;
    take.krLayer = item->layer;
    const auto placement = placed_takes.find(take.id);
    if (placement == placed_takes.end() ||
        std::abs(placement->second->output_start_ms - item->outputStartMs) > 0.5) {
      if (auto source = timeline_source_time(segments, item->outputStartMs)) take.sourceStartMs = *source;
    }
  }

  ProjectMusic music = music_of(project, segments);
  if (music.clips.empty()) return;
  bool changed = !music.stored;  // a derived clip is stored
  for (MusicClip& clip : music.clips) {
    if (const LaneItem* item = find_item(index, kMusicItemPrefix, clip.id)) changed |= take_lane_and_start(clip, *item);
  }
  if (changed) project::write_scene_music_clips(scene, std::move(music.clips));
}

}  // namespace

std::vector<LaneItem> lane_items(const project::Project& project, const SegmentList& segments) {
  if (project.scenes.empty()) return {};
  return collect_lane_items(project, segments, project::read_scene_audio_clips(project.scenes.front()));
}

std::vector<LaneItem> lane_items(const project::Project& project, const SegmentList& segments,
                                 const StoredAudio& stored) {
  if (project.scenes.empty()) return {};
  return collect_lane_items(project, segments, stored);
}

void normalize_lanes(project::Project& project, const SegmentList& segments) {
  if (project.scenes.empty()) return;
  StoredAudio stored = project::read_scene_audio_clips(project.scenes.front());
  const std::vector<LaneItem> collected = collect_lane_items(project, segments, stored);

  std::vector<LaneItem> placed = collected;
  std::stable_sort(placed.begin(), placed.end(), [](const LaneItem& a, const LaneItem& b) {
    const auto ka = lane_item_kind(a.id);
    const auto kb = lane_item_kind(b.id);
    if (ka != kb) return ka < kb;
    return core::float_total_less(a.outputStartMs, b.outputStartMs);
  });
  LaneOccupancy lanes;
  for (LaneItem& item : placed) {
    const double start = item.outputStartMs;
    const double end = audio_clip_output_end(item);
    if (!lanes.is_free(item.layer, start, end)) item.layer = lanes.lowest_free(start, end);
    lanes.add(item.layer, start, end);
  }
  project::compact_audio_clip_layers(placed);

  const auto before = items_by_id(collected);
  const bool moved = std::any_of(placed.begin(), placed.end(), [&](const LaneItem& item) {
    const auto found = before.find(item.id);
    return found != before.end() && found->second->layer != item.layer;
  });
  const bool music_stored = project::read_scene_music_clips(project.scenes.front()).has_value();
  if (moved || !music_stored) write_lanes_over(project, segments, placed, std::move(stored));
}

void write_lanes(project::Project& project, const SegmentList& segments,
                 std::span<const LaneItem> items) {
  if (project.scenes.empty()) return;
  write_lanes_over(project, segments, items, project::read_scene_audio_clips(project.scenes.front()));
}

std::optional<std::uint32_t> move_lane_item(project::Project& project, const SegmentList& segments,
                                            std::string_view id, std::int32_t step) {
  std::vector<LaneItem> items = lane_items(project, segments);
  const auto lane = project::shift_audio_clip_layer(items, id, step);
  if (lane) write_lanes(project, segments, items);
  return lane;
}

std::uint32_t next_free_lane(std::span<const LaneItem> items) {
  std::uint32_t highest = 0;
  for (const LaneItem& item : items) highest = std::max(highest, item.layer);
  return highest == std::numeric_limits<std::uint32_t>::max() ? highest : highest + 1;
}

}  // namespace kr::engine
