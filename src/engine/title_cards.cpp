#include "engine/title_cards.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/id.hpp"
#include "engine/timeline.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::engine {

namespace {

// How far an item may reach past either end of a range and still lie in it.
constexpr double kRangeEdgeMs = 0.5;

// The larger of the two, where a value that is not a number gives way.
double larger(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

double card_length(double duration_ms) { return larger(duration_ms, kMinCardMs); }

project::Slice new_card_slice(double anchor_ms, double duration_ms) {
  project::Slice card;
  card.id = core::new_id();
  card.timeScale = 1;
  card.sourceStartMs = anchor_ms;
  card.sourceEndMs = anchor_ms;
  card.krCard = project::Card{card_length(duration_ms), std::nullopt};
  return card;
}

// Moves one output start; true when it changed.
bool shift_start(double& start, double at_ms, double delta_ms) {
  if (!(start >= at_ms - 0.5)) return false;
  const double moved = larger(start + delta_ms, std::min(at_ms, start));
  if (moved == start) return false;
  start = moved;
  return true;
}

// Within 0.5 ms of each other.
bool near(double a, double b) { return std::abs(a - b) <= 0.5; }

}  // namespace

void shift_track_items(project::Scene& scene, double at_ms, double delta_ms) {
  if (auto audio = project::read_scene_audio_clips(scene)) {
    bool moved = false;
    for (project::AudioClip& clip : *audio) moved |= shift_start(clip.outputStartMs, at_ms, delta_ms);
    if (moved) project::write_scene_audio_clips(scene, std::move(audio));
  }
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  bool moved = false;
  for (project::Track& track : tracks) {
    for (project::Clip& clip : track.clips) {
      if (!clip.link) moved |= shift_start(clip.outputStartMs, at_ms, delta_ms);
    }
  }
  if (moved) project::write_scene_tracks(scene, std::move(tracks));
}

double insert_blank_card(project::Scene& scene, std::size_t index, double duration_ms) {
  const SegmentList segments = timeline_segments(scene.slices);
  const std::size_t k = std::min(index, scene.slices.size());
  const double at = k < segments.size() ? segments[k].output_start_ms : segments.output_length_ms();
  double anchor = 0;
  if (index < scene.slices.size()) {
    anchor = scene.slices[index].sourceStartMs;
  } else if (!scene.slices.empty()) {
    anchor = scene.slices.back().sourceEndMs;
  }
  scene.slices.insert(scene.slices.begin() + static_cast<std::ptrdiff_t>(k),
                      new_card_slice(anchor, duration_ms));
  shift_track_items(scene, at, card_length(duration_ms));
  return at;
}

std::string insert_title_card(project::Scene& scene, std::size_t index, std::string title,
                              double duration_ms) {
  const double at = insert_blank_card(scene, index, duration_ms);
  const std::size_t k = std::min(index, scene.slices.size() - 1);
  project::Card& card = *scene.slices[k].krCard;
  card.background = "#0f1220";
  const double length = card.durationMs;  // already at least 500 ms
  if (k + 1 < scene.slices.size()) {
    project::Slice& next = scene.slices[k + 1];
    if (!next.krCard && !next.krTransition) next.krTransition = project::Transition{"crossfade", 600};
  }

  project::Clip clip = project::new_text_clip(at, length, std::move(title));
  clip.text->align = "center";
  clip.text->sizeRatio = 0.08;
  clip.text->position01 = project::Point{0.5, 0.5};
  std::string id = clip.id;
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  project::tracks_insert_clip(tracks, std::move(clip));
  project::write_scene_tracks(scene, std::move(tracks));
  return id;
}

bool remove_title_card(project::Scene& scene, std::size_t index) {
  if (index >= scene.slices.size() || !scene.slices[index].krCard) return false;
  const Segment card = timeline_segments(scene.slices)[index];
  scene.slices.erase(scene.slices.begin() + static_cast<std::ptrdiff_t>(index));
  shift_track_items(scene, card.output_start_ms, -card.length_ms());
  return true;
}

std::optional<std::string> next_layer_item_in_range(const std::vector<project::Track>& tracks,
                                                    LayerItemCursor& cursor, double from_ms,
                                                    double to_ms) {
  for (; cursor.track < tracks.size(); ++cursor.track, cursor.clip = 0) {
    const std::vector<project::Clip>& clips = tracks[cursor.track].clips;
    while (cursor.clip < clips.size()) {
      const project::Clip& clip = clips[cursor.clip++];
      if (clip.link) continue;
      if (clip.outputStartMs >= from_ms - kRangeEdgeMs &&
          project::clip_output_end(clip) <= to_ms + kRangeEdgeMs) {
        return clip.id;
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string> layer_items_in_range(const std::vector<project::Track>& tracks,
                                              double from_ms, double to_ms) {
  std::vector<std::string> ids;
  LayerItemCursor cursor;
  while (auto id = next_layer_item_in_range(tracks, cursor, from_ms, to_ms)) {
    ids.push_back(std::move(*id));
  }
  return ids;
}

std::optional<std::vector<std::string>> remove_card_with_items(project::Scene& scene,
                                                               std::size_t index) {
  const SegmentList segments = timeline_segments(scene.slices);
  if (index >= segments.size() || !segments[index].held) return std::nullopt;
  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  std::vector<std::string> ids =
      layer_items_in_range(tracks, segments[index].output_start_ms, segments[index].output_end_ms);
  if (!ids.empty()) {
    for (const std::string& id : ids) project::tracks_remove_clip(tracks, id);
    project::write_scene_tracks(scene, std::move(tracks));
  }
  remove_title_card(scene, index);
  return ids;
}

void set_title_card_duration(project::Scene& scene, std::size_t index, double duration_ms) {
  const SegmentList segments = timeline_segments(scene.slices);
  if (index >= segments.size() || !segments[index].held) return;
  const double start = segments[index].output_start_ms;
  const double end = segments[index].output_end_ms;
  const double old_length = end - start;
  const double length = card_length(duration_ms);
  scene.slices[index].krCard->durationMs = length;
  shift_track_items(scene, start + std::min(length, old_length), length - old_length);

  std::vector<project::Track> tracks = project::read_scene_tracks(scene);
  bool stretched = false;
  for (project::Track& track : tracks) {
    for (project::Clip& clip : track.clips) {
      if (clip.link || !clip.text) continue;
      if (!near(clip.outputStartMs, start) || !near(project::clip_output_end(clip), end)) continue;
      clip.sourceEndMs = clip.sourceStartMs + larger(clip.speed, 0.01) * length;
      stretched = true;
    }
  }
  if (stretched) project::write_scene_tracks(scene, std::move(tracks));
}

}  // namespace kr::engine
