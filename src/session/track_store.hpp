#pragma once
// The titles and overlays of an open package, with what drawing them needs
// from frame to frame: decoded pictures, playing overlay videos, rendered
// title images, and where each item landed in the last frame.
//
// Package opening makes the store with `index_session_tracks`; the refresh
// after every project edit runs `load_session_tracks` on the same store, so
// the caches survive edits. The track item layers (session/track_layers.hpp)
// read and fill it for every frame. One store belongs to one open package and
// is used by one thread at a time.

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/timeline.hpp"
#include "project/document/project.hpp"
#include "project/timeline/media.hpp"
#include "project/timeline/track.hpp"
#include "render/layer.hpp"
#include "render/texture.hpp"
#include "session/media_source.hpp"
#include "session/text_texture.hpp"

namespace kr::session {

// The last rendered picture of one title clip and the key it was made for.
struct TitleImage {
  std::string key;
  TextTexture texture;
};

struct TrackStore {
  // The drawn tracks of the first scene, in the scene's order: every "text"
  // track, and every "video" track whose role is exactly "overlay"; hidden
  // ones too (the layers skip them). Linked clips carry the output start
  // their link maps to.
  std::vector<project::Track> tracks;
  // Every media item of the first scene by id; of two with one id the later.
  std::unordered_map<std::string, project::MediaItem> media;
  // The decoded picture of each image item drawn so far; none when it could
  // not be loaded, so that a broken file is tried once per open package.
  std::unordered_map<std::string, std::optional<render::GpuImage>> images;
  // The playing source of each video item drawn so far. Removing one stops
  // its decoder.
  std::unordered_map<std::string, MediaSource> videos;
  // Video items whose path was refused (absolute, or leaving the package
  // folder): warned about once, never opened.
  std::unordered_set<std::string> refused_videos;
  // The last rendered picture of each title clip, by clip id.
  std::unordered_map<std::string, TitleImage> title_images;
  // Where each clip's content was drawn in the most recently built frame
  // (output pixels), by clip id.
  std::unordered_map<std::string, render::Rect> item_rects;
};

// A new store brought up to date with `project` (see `load_session_tracks`).
TrackStore index_session_tracks(const project::Project& project, const engine::SegmentList& segments);

// Brings `store` up to date with the first scene of `project`: replaces the
// tracks (linked clips re-timed through `segments`; a link that no segment
// shows keeps the stored `outputStartMs`) and the media; stops and forgets
// the videos and refusals no clip names any more; forgets the title images
// of clips that are gone. Decoded pictures and item rectangles stay. A
// project without scenes leaves the store as it is. Cannot fail: unreadable
// track or media lists count as empty.
void load_session_tracks(TrackStore& store, const project::Project& project, const engine::SegmentList& segments);

}  // namespace kr::session
