#pragma once
// Helpers of the tests of the track, caption and shortcut layers: projects
// around a few clips, pictures on disk, captured warnings and PNG output.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/timeline.hpp"
#include "fixtures/recording_folder.hpp"
#include "project/config/config.hpp"
#include "project/document/document_test_support.hpp"
#include "project/document/project.hpp"
#include "project/timeline/scene_lists.hpp"
#include "render/layer.hpp"
#include "session/session_test_support.hpp"

namespace kr::session::testing {

namespace fs = std::filesystem;

using project::testing::video_slice;

// A project with the default configuration and one scene of `slices`,
// `tracks` and `media`.
inline project::Project project_with(std::vector<project::Slice> slices, std::vector<project::Track> tracks,
                                     std::vector<project::MediaItem> media = {}) {
  project::Project project;
  project.config = project::default_config();
  project::Scene scene;
  scene.type = "recording";
  scene.id = "scene";
  scene.name = "Default";
  scene.slices = std::move(slices);
  project::write_scene_tracks(scene, std::move(tracks));
  project::write_scene_media(scene, std::move(media));
  project.scenes.push_back(std::move(scene));
  return project;
}

inline engine::SegmentList segments_of(const project::Project& project) {
  return engine::timeline_segments(project.scenes.front().slices);
}

inline project::Track track(std::string id, project::TimelineTrackKind kind, std::vector<project::Clip> clips,
                            std::optional<std::string> role = std::nullopt, bool hidden = false) {
  project::Track t;
  t.id = std::move(id);
  t.kind = kind;
  t.role = std::move(role);
  t.hidden = hidden;
  t.clips = std::move(clips);
  return t;
}

inline project::Track overlay_track(std::string id, std::vector<project::Clip> clips) {
  return track(std::move(id), project::TimelineTrackKind::Video, std::move(clips), "overlay");
}

// A clip from `start_ms` for `length_ms` of output time, without animation.
inline project::Clip clip_at(std::string id, double start_ms, double length_ms) {
  project::Clip clip;
  clip.id = std::move(id);
  clip.outputStartMs = start_ms;
  clip.sourceEndMs = length_ms;
  return clip;
}

inline project::Clip media_clip(std::string id, std::string media, double start_ms, double length_ms,
                                std::optional<std::string> placement = std::nullopt) {
  project::Clip clip = clip_at(std::move(id), start_ms, length_ms);
  clip.media = std::move(media);
  clip.placement = std::move(placement);
  return clip;
}

inline project::Clip title_clip(std::string id, std::string content, double start_ms, double length_ms) {
  project::Clip clip = clip_at(std::move(id), start_ms, length_ms);
  clip.text = project::default_text_style(std::move(content));
  return clip;
}

inline project::MediaItem media_item(std::string id, std::string path, project::MediaKind kind) {
  project::MediaItem item;
  item.id = std::move(id);
  item.path = std::move(path);
  item.kind = kind;
  return item;
}

// Writes a `width` x `height` PNG of four coloured quarters (red, green,
// blue, yellow from the top left) inside a white frame of 2 pixels.
inline void write_quarters_png(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = rgba.data() + (std::size_t{y} * width + x) * 4;
      const bool edge = x < 2 || y < 2 || x + 2 >= width || y + 2 >= height;
      const int quarter = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
      static constexpr std::uint8_t kColors[4][3] = {{230, 40, 40}, {40, 200, 60}, {40, 80, 230}, {240, 210, 40}};
      for (int c = 0; c < 3; ++c) p[c] = edge ? 255 : kColors[quarter][c];
      p[3] = 255;
    }
  fs::create_directories(path.parent_path());
  auto written = kr::test::write_rgba_png(path, rgba, width, height);
  ASSERT_TRUE(written) << written.error().text();
}

// Where these tests leave the frames they render for a person to look at.
inline fs::path picture_folder() {
  const fs::path folder = fs::temp_directory_path() / "kr_session_layers";
  fs::create_directories(folder);
  return folder;
}

// Expects two rectangles to agree within `tolerance` on every side.
inline void expect_rect_near(const render::Rect& actual, const render::Rect& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.w, expected.w, tolerance);
  EXPECT_NEAR(actual.h, expected.h, tolerance);
}

}  // namespace kr::session::testing
