#include "session/track_store.hpp"

#include <unordered_set>
#include <utility>

#include "project/timeline/scene_lists.hpp"

namespace kr::session {
namespace {

bool is_drawn_track(const project::Track& track) {
  if (track.kind == project::TimelineTrackKind::Text) return true;
  return track.kind == project::TimelineTrackKind::Video && track.role && *track.role == project::kOverlayRole;
}

}  // namespace

TrackStore index_session_tracks(const project::Project& project, const engine::SegmentList& segments) {
  TrackStore store;
  load_session_tracks(store, project, segments);
  return store;
}

void load_session_tracks(TrackStore& store, const project::Project& project, const engine::SegmentList& segments) {
  if (project.scenes.empty()) return;
  const project::Scene& scene = project.scenes.front();

  std::vector<project::Track> tracks;
  for (project::Track& track : project::read_scene_tracks(scene)) {
    if (!is_drawn_track(track)) continue;
    for (project::Clip& clip : track.clips) {
      if (!clip.link) continue;
      if (auto start = engine::timeline_output_time(segments, clip.link->sourceMs)) clip.outputStartMs = *start;
    }
    tracks.push_back(std::move(track));
  }
  store.tracks = std::move(tracks);

  store.media.clear();
  for (project::MediaItem& item : project::read_scene_media(scene)) {
    std::string id = item.id;
    store.media.insert_or_assign(std::move(id), std::move(item));
  }

  std::unordered_set<std::string> shown_media;
  std::unordered_set<std::string> clip_ids;
  for (const project::Track& track : store.tracks) {
    for (const project::Clip& clip : track.clips) {
      if (clip.media) shown_media.insert(*clip.media);
      clip_ids.insert(clip.id);
    }
  }
  // Dropping a source stops its decoder.
  std::erase_if(store.videos, [&](const auto& entry) { return !shown_media.contains(entry.first); });
  std::erase_if(store.refused_videos, [&](const std::string& id) { return !shown_media.contains(id); });
  std::erase_if(store.title_images, [&](const auto& entry) { return !clip_ids.contains(entry.first); });
}

}  // namespace kr::session
