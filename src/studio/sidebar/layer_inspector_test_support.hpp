#pragma once
// The lanes the layer item inspector's tests work on: the titles "title"
// (at 0) and "other" (at 4 s), 3 s each, on a text lane, and the image item
// "img" (media "pic", "media/pic.png", from 0.5 s for 3 s, in the top-left
// corner) on an overlay lane. The picture file itself is the test's to
// write when it needs one.

#include <string>
#include <utility>

#include "project/document/scene.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::studio::testing {

inline project::Clip inspector_title(std::string id, double start) {
  project::Clip clip = project::new_text_clip(start, 3000, "Hello");
  clip.id = std::move(id);
  return clip;
}

inline void write_inspector_lanes(project::Scene& scene) {
  project::Clip image;
  image.id = "img";
  image.media = "pic";
  image.outputStartMs = 500;
  image.sourceEndMs = 3000;
  image.placement = "pip-tl";
  project::MediaItem picture;
  picture.id = "pic";
  picture.path = "media/pic.png";
  project::Track text;
  text.id = "text";
  text.kind = project::TimelineTrackKind::Text;
  text.clips = {inspector_title("title", 0), inspector_title("other", 4000)};
  project::Track over;
  over.id = "over";
  over.kind = project::TimelineTrackKind::Video;
  over.role = "overlay";
  over.clips = {image};
  project::write_scene_tracks(scene, {text, over});
  project::write_scene_media(scene, {picture});
}

}  // namespace kr::studio::testing
