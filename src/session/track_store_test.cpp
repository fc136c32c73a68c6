#include "session/track_store.hpp"

#include <gtest/gtest.h>

#include "render/testing/test_gpu.hpp"
#include "session/layer_test_support.hpp"
#include "session/track_layers.hpp"

namespace kr::session {
namespace {

using project::TimelineTrackKind;
using render::testing::test_gpu;
using namespace testing;

std::vector<std::string> track_ids(const TrackStore& store) {
  std::vector<std::string> ids;
  for (const project::Track& t : store.tracks) ids.push_back(t.id);
  return ids;
}

std::vector<std::string> visible_ids(const TrackStore& store, const engine::SegmentList& segments, double t) {
  std::vector<std::string> ids;
  for (const VisibleTrackItem& item : track_items_at(store, segments, t)) ids.push_back(item.clip.id);
  return ids;
}

TEST(TrackStore, SelectsTitleAndOverlayTracksInSceneOrderAndDrawsTheFirstOnTop) {
  const auto project = project_with(
      {video_slice("s", 0, 10000)},
      {
          track("title", TimelineTrackKind::Text, {clip_at("t1", 0, 5000)}, "anything"),
          overlay_track("overlay", {clip_at("o1", 0, 5000)}),
          track("capital", TimelineTrackKind::Video, {clip_at("c1", 0, 5000)}, "Overlay"),
          track("no-role", TimelineTrackKind::Video, {clip_at("n1", 0, 5000)}),
          track("audio", TimelineTrackKind::Audio, {clip_at("a1", 0, 5000)}, "overlay"),
          track("captions", TimelineTrackKind::Captions, {clip_at("k1", 0, 5000)}),
          track("other", TimelineTrackKind::Other, {clip_at("x1", 0, 5000)}),
          track("hidden", TimelineTrackKind::Text, {clip_at("h1", 0, 5000)}, std::nullopt, true),
          overlay_track("lower", {clip_at("l1", 0, 5000), clip_at("l2", 1000, 500)}),
      });
  const auto segments = segments_of(project);
  const TrackStore store = index_session_tracks(project, segments);

  // Hidden tracks are kept in the store; only the frame skips them.
  EXPECT_EQ(track_ids(store), (std::vector<std::string>{"title", "overlay", "hidden", "lower"}));
  // The last track's clips come first (they are drawn first, at the bottom),
  // each track's clips in stored order.
  EXPECT_EQ(visible_ids(store, segments, 1200), (std::vector<std::string>{"l1", "l2", "o1", "t1"}));
  EXPECT_EQ(visible_ids(store, segments, 4999), (std::vector<std::string>{"l1", "o1", "t1"}));
  EXPECT_TRUE(visible_ids(store, segments, 5000).empty());
}

TEST(TrackStore, LinkedClipsFollowTheirRecordingMomentThroughCuts) {
  auto linked = [](std::string id, double source_ms) {
    project::Clip clip = clip_at(std::move(id), 100, 1000);
    clip.link = project::Link{source_ms};
    return clip;
  };
  // The recording's 2000 .. 5000 is cut: source 6000 plays at output 3000.
  auto project = project_with({video_slice("a", 0, 2000), video_slice("b", 5000, 8000)},
                              {overlay_track("o", {linked("kept", 6000), linked("cut", 3000), clip_at("free", 100, 1000)})});
  TrackStore store = index_session_tracks(project, segments_of(project));
  ASSERT_EQ(store.tracks.size(), 1u);
  EXPECT_EQ(store.tracks[0].clips[0].outputStartMs, 3000);
  EXPECT_EQ(store.tracks[0].clips[1].outputStartMs, 100);  // the stored start
  const auto segments = segments_of(project);
  EXPECT_EQ(visible_ids(store, segments, 3500), (std::vector<std::string>{"kept"}));
  // The clip whose moment was cut does not show at its stored time either.
  EXPECT_EQ(visible_ids(store, segments, 500), (std::vector<std::string>{"free"}));

  // Undoing the cut moves it to the mapped time at the next refresh.
  project.scenes[0].slices = {video_slice("a", 0, 8000)};
  load_session_tracks(store, project, segments_of(project));
  EXPECT_EQ(store.tracks[0].clips[0].outputStartMs, 6000);
  EXPECT_EQ(store.tracks[0].clips[1].outputStartMs, 3000);

  // Without segments every linked clip keeps its stored start and none shows.
  const TrackStore unsegmented = index_session_tracks(project, engine::SegmentList{});
  EXPECT_EQ(unsegmented.tracks[0].clips[0].outputStartMs, 100);
  EXPECT_EQ(visible_ids(unsegmented, engine::SegmentList{}, 500), (std::vector<std::string>{"free"}));
}

TEST(TrackStore, TheLaterOfTwoMediaItemsWithOneIdWins) {
  const auto project = project_with({video_slice("s", 0, 1000)}, {},
                                    {media_item("m", "media/first.png", project::MediaKind::Image),
                                     media_item("n", "media/other.mp4", project::MediaKind::Video),
                                     media_item("m", "media/second.png", project::MediaKind::Image)});
  const TrackStore store = index_session_tracks(project, segments_of(project));
  ASSERT_EQ(store.media.size(), 2u);
  EXPECT_EQ(store.media.at("m").path, "media/second.png");
}

TEST(TrackStore, AProjectWithoutScenesLeavesTheStoreAsItIs) {
  project::Project empty;
  EXPECT_TRUE(index_session_tracks(empty, {}).tracks.empty());

  const auto project = project_with({video_slice("s", 0, 1000)}, {overlay_track("o", {clip_at("c", 0, 500)})},
                                    {media_item("m", "a.png", project::MediaKind::Image)});
  TrackStore store = index_session_tracks(project, segments_of(project));
  load_session_tracks(store, empty, {});
  EXPECT_EQ(track_ids(store), (std::vector<std::string>{"o"}));
  EXPECT_EQ(store.media.size(), 1u);
}

// A decoder that says when it is dropped.
class WatchedReader final : public FrameReader {
 public:
  explicit WatchedReader(bool& stopped) : stopped_(stopped) {}
  ~WatchedReader() override { stopped_ = true; }
  Result<std::optional<media::Frame>, media::MediaError> next_frame() override { return std::optional<media::Frame>{}; }

 private:
  bool& stopped_;
};

TEST(TrackStore, ARefreshStopsDecodersAndDropsTitleImagesNoClipNeedsAnyMore) {
  std::vector<project::MediaItem> media = {media_item("video", "media/clip.mp4", project::MediaKind::Video),
                                           media_item("photo", "media/photo.png", project::MediaKind::Image)};
  auto project = project_with({video_slice("s", 0, 10000)},
                              {overlay_track("o", {media_clip("shows-video", "video", 0, 1000),
                                                   media_clip("shows-photo", "photo", 0, 1000)}),
                               track("t", TimelineTrackKind::Text, {title_clip("kept", "Hello", 0, 1000),
                                                                    title_clip("deleted", "Bye", 0, 1000)})},
                              media);
  TrackStore store = index_session_tracks(project, segments_of(project));

  bool stopped = false;
  auto source = new_media_source(test_gpu(), "/nowhere/clip.mp4", "overlay");
  ASSERT_TRUE(source) << source.error().chain();
  source->reader = MediaSource::OpenReader{std::make_unique<WatchedReader>(stopped), 60, 0};
  store.videos.emplace("video", std::move(*source));
  store.images.emplace("photo", std::nullopt);
  store.title_images.emplace("kept", TitleImage{"key", {}});
  store.title_images.emplace("deleted", TitleImage{"key", {}});

  // Unchanged clips keep everything.
  load_session_tracks(store, project, segments_of(project));
  EXPECT_FALSE(stopped);
  EXPECT_EQ(store.title_images.size(), 2u);

  // The video's last clip and one title go; the picture's last clip goes too.
  project::write_scene_tracks(project.scenes[0], {track("t", TimelineTrackKind::Text, {title_clip("kept", "Hello", 0, 1000)})});
  load_session_tracks(store, project, segments_of(project));
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(store.videos.empty());
  EXPECT_TRUE(store.title_images.contains("kept"));
  EXPECT_FALSE(store.title_images.contains("deleted"));
  // Decoded pictures stay for the life of the package.
  EXPECT_TRUE(store.images.contains("photo"));
}

}  // namespace
}  // namespace kr::session
