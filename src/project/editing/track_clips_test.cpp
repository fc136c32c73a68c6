#include "project/editing/track_clips.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::parse;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<Track> tracks_of(std::string_view text) {
  auto tracks = parse_track_list(parse(text));
  EXPECT_TRUE(tracks) << tracks.error().message;
  return tracks ? *tracks : std::vector<Track>{};
}

// "id:kind[/role] clip@start-end ..." per track, separated by " | ".
std::string layout(const std::vector<Track>& tracks) {
  std::ostringstream out;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const Track& track = tracks[i];
    if (i) out << " | ";
    out << track.id << ':' << compact(JsonCodec<TimelineTrackKind>::write(track.kind)).substr(1, 1);
    if (track.role) out << '/' << *track.role;
    for (const Clip& clip : track.clips) {
      out << ' ' << clip.id << '@' << clip.outputStartMs << '-' << clip_output_end(clip);
    }
  }
  return out.str();
}

Clip text_clip(std::string id, double start, double length) {
  Clip clip = new_text_clip(start, length, "t");
  clip.id = std::move(id);
  return clip;
}

Clip media_clip(std::string id, double start, double length) {
  MediaItem image{.id = "m1", .path = "media/a.png", .kind = MediaKind::Image};
  Clip clip = new_media_clip(image, start, length);
  clip.id = std::move(id);
  return clip;
}

TEST(NewClips, TextClipHasTheDefaultStyleAndAnimations) {
  core::ScopedIdSource ids(core::sequential_id_source());
  EXPECT_EQ(compact(serialize_clip(new_text_clip(1200, 3000, "Hello"))),
            canonical(R"({"id": "0123456789", "outputStartMs": 1200.0, "sourceStartMs": 0.0,
                "sourceEndMs": 3000.0, "speed": 1.0,
                "text": {"content": "Hello", "font": "sans-serif", "sizeRatio": 0.06,
                         "color": "#ffffff", "accentColor": "#8ea2ff", "subtitleColor": "#a1a1aa",
                         "align": "left", "position01": {"x": 0.06, "y": 0.8}, "shadow": false},
                "animIn": {"kind": "words", "durationMs": 450.0},
                "animOut": {"kind": "blur", "durationMs": 450.0}})"));
}

TEST(NewClips, TextClipLastsAtLeast200Ms) {
  const std::pair<double, double> cases[] = {{150, 200}, {200, 200}, {3000, 3000}, {kNaN, 200}};
  for (auto [asked, length] : cases) {
    EXPECT_EQ(new_text_clip(0, asked, "x").sourceEndMs, length) << asked;
  }
}

TEST(NewClips, MediaClipShowsTheItemCentredAndSilent) {
  core::ScopedIdSource ids(core::sequential_id_source());
  MediaItem video{.id = "m_00ab12cd", .path = "media/x.mp4", .kind = MediaKind::Video,
                  .durationMs = 9000.0};
  EXPECT_EQ(compact(serialize_clip(new_media_clip(video, 500, 4000))),
            canonical(R"({"id": "0123456789", "media": "m_00ab12cd", "outputStartMs": 500.0,
                "sourceStartMs": 0.0, "sourceEndMs": 4000.0, "speed": 1.0, "volume": 0.0,
                "placement": "center",
                "animIn": {"kind": "fade", "durationMs": 450.0},
                "animOut": {"kind": "fade", "durationMs": 450.0},
                "cornerRatio": 0.03, "shadow": 0.5})"));
}

TEST(NewClips, MediaClipNeverOutlastsItsVideo) {
  struct Case {
    MediaKind kind;
    std::optional<double> item_ms;
    double asked;
    double length;
  };
  const Case cases[] = {
      {MediaKind::Video, 2500.0, 4000, 2500}, {MediaKind::Video, 2500.0, 1000, 1000},
      {MediaKind::Video, 120.0, 4000, 200},   {MediaKind::Video, std::nullopt, 4000, 4000},
      {MediaKind::Video, kNaN, 4000, 4000},   {MediaKind::Video, 2500.0, kNaN, 2500},
      {MediaKind::Image, 2500.0, 4000, 4000}, {MediaKind::Audio, 100.0, 50, 200},
      {MediaKind::Image, std::nullopt, kNaN, 200},
  };
  for (const Case& c : cases) {
    MediaItem item{.id = "m", .kind = c.kind, .durationMs = c.item_ms};
    EXPECT_EQ(new_media_clip(item, 0, c.asked).sourceEndMs, c.length)
        << static_cast<int>(c.kind) << " " << c.asked;
  }
}

TEST(NewClips, OverlayTrackIsAnEmptyVisibleOverlayLane) {
  core::ScopedIdSource ids(core::sequential_id_source());
  EXPECT_EQ(compact(serialize_track(new_overlay_track())),
            canonical(R"({"id": "0123456789", "kind": "video", "role": "overlay", "clips": []})"));
}

TEST(TrackClips, OutputEndUsesAtLeastSpeed001) {
  const struct {
    double speed;
    double end;
  } cases[] = {{1, 1100}, {2, 600}, {0.5, 2100}, {0, 100100}, {-3, 100100}, {kNaN, 100100}};
  for (auto c : cases) {
    Clip clip{.outputStartMs = 100, .sourceStartMs = 0, .sourceEndMs = 1000, .speed = c.speed};
    EXPECT_EQ(clip_output_end(clip), c.end) << c.speed;
  }
  Clip reversed{.outputStartMs = 100, .sourceStartMs = 1000, .sourceEndMs = 0};
  EXPECT_EQ(clip_output_end(reversed), 100);
}

TEST(TrackClips, TextClipsShareALaneOnlyWhereTheyDoNotOverlap) {
  auto tracks = tracks_of(R"([{"id": "au", "kind": "audio"},
                               {"id": "ov", "kind": "video", "role": "overlay"}])");
  Clip a = text_clip("a", 0, 1000), b = text_clip("b", 500, 1000), c = text_clip("c", 1000, 500),
       d = text_clip("d", -300, 300);
  core::ScopedIdSource ids(core::sequential_id_source());
  EXPECT_EQ(tracks_insert_clip(tracks, a), 2u);
  EXPECT_EQ(tracks_insert_clip(tracks, b), 3u);  // overlaps a
  EXPECT_EQ(tracks_insert_clip(tracks, c), 2u);  // touches a's end
  EXPECT_EQ(tracks_insert_clip(tracks, d), 2u);  // touches a's start
  EXPECT_EQ(layout(tracks),
            "au:a | ov:v/overlay | 0123456789:t d@-300-0 a@0-1000 c@1000-1500 | "
            "GHIJKLMNOP:t b@500-1500");
  EXPECT_FALSE(tracks[2].role);
  EXPECT_FALSE(tracks[2].hidden);
}

TEST(TrackClips, MediaClipsGoOnlyOnOverlayLanes) {
  auto tracks = tracks_of(R"([{"id": "tx", "kind": "text"},
                               {"id": "vi", "kind": "video"},
                               {"id": "Ov", "kind": "video", "role": "Overlay"},
                               {"id": "ot", "kind": "other", "role": "overlay"},
                               {"id": "hid", "kind": "video", "role": "overlay", "hidden": true}])");
  Clip m = media_clip("m", 0, 1000), n = media_clip("n", 0, 1000);
  core::ScopedIdSource ids(core::sequential_id_source());
  EXPECT_EQ(tracks_insert_clip(tracks, m), 4u);  // hidden lanes count
  EXPECT_EQ(tracks_insert_clip(tracks, n), 5u);
  EXPECT_EQ(layout(tracks).substr(layout(tracks).find("hid")),
            "hid:v/overlay m@0-1000 | 0123456789:v/overlay n@0-1000");
  // A text clip takes a text lane whatever its role.
  tracks[0].role = "titles";
  EXPECT_EQ(tracks_insert_clip(tracks, text_clip("t", 0, 1000)), 0u);
}

TEST(TrackClips, InsertKeepsTheLaneSortedAndStable) {
  auto tracks = tracks_of(R"([{"id": "tx", "kind": "text", "clips": [
      {"id": "late", "outputStartMs": 5000, "sourceEndMs": 0, "text": {"content": "x"}},
      {"id": "early", "outputStartMs": 1000, "sourceEndMs": 300, "text": {"content": "x"}}]}])");
  // `late` lasts 0 ms, so a clip can start where it starts; it goes after it.
  EXPECT_EQ(tracks_insert_clip(tracks, text_clip("same", 5000, 0)), 0u);
  EXPECT_EQ(tracks_insert_clip(tracks, text_clip("first", 0, 500)), 0u);
  EXPECT_EQ(layout(tracks), "tx:t first@0-500 early@1000-1300 late@5000-5000 same@5000-5200");
}

TEST(TrackClips, NaNTimesCountAsOverlapping) {
  auto tracks = tracks_of(R"([{"id": "tx", "kind": "text"}])");
  EXPECT_EQ(tracks_insert_clip(tracks, text_clip("a", 0, 1000)), 0u);
  EXPECT_EQ(tracks_insert_clip(tracks, text_clip("nan", kNaN, 1000)), 1u);
  EXPECT_EQ(tracks_insert_clip(tracks, text_clip("b", 5000, 1000)), 0u);
  // Nothing joins the lane that holds the NaN clip.
  EXPECT_EQ(tracks_insert_clip(tracks, text_clip("c", 500, 1000)), 2u);
}

TEST(TrackClips, FindReturnsTheFirstMatchInListOrder) {
  auto tracks = tracks_of(R"([{"id": "t1", "kind": "text", "clips": [{"id": "a"}, {"id": "b", "speed": 3}]},
                               {"id": "t2", "kind": "text", "clips": [{"id": "b", "speed": 4}]}])");
  ASSERT_NE(find_track_clip(tracks, "b"), nullptr);
  EXPECT_EQ(find_track_clip(tracks, "b")->speed, 3);
  EXPECT_EQ(find_track_clip(tracks, "zz"), nullptr);
}

TEST(SplitTrackClip, SplitsOnlyMoreThan200MsInsideBothEnds) {
  struct Case {
    double speed;
    double t;
    bool splits;
  };
  const Case cases[] = {{1, 500, true},  {1, 200, false}, {1, 800, false},  {1, 200.5, true},
                        {1, kNaN, false}, {2, 250, true},  {2, 200, false},  {2, 300, false},
                        {2, 299, true},   {0.5, 1799, true}, {0.5, 1800, false}};
  for (const Case& c : cases) {
    auto tracks = tracks_of(R"([{"id": "tx", "kind": "text", "clips": [
        {"id": "a", "outputStartMs": 0, "sourceEndMs": 1000, "text": {"content": "x"}}]}])");
    tracks[0].clips[0].speed = c.speed;
    const std::string before = compact(serialize_track(tracks[0]));
    auto id = split_track_clip(tracks, "a", c.t);
    EXPECT_EQ(id.has_value(), c.splits) << c.speed << " at " << c.t;
    if (!id) {
      EXPECT_EQ(compact(serialize_track(tracks[0])), before);
    }
  }
}

TEST(SplitTrackClip, PartsMeetInSourceTimeAndKeepTheirOuterAnimations) {
  core::ScopedIdSource ids(core::sequential_id_source());
  auto tracks = tracks_of(R"([{"id": "ov", "kind": "video", "role": "overlay", "clips": [
      {"id": "a", "media": "m1", "outputStartMs": 1000, "sourceStartMs": 4000, "sourceEndMs": 8000,
       "speed": 2, "link": {"sourceMs": 9000}, "animIn": {"kind": "fade"}, "animOut": {"kind": "zoom"},
       "shadow": 0.5, "krFuture": [1]},
      {"id": "z", "media": "m1", "outputStartMs": 5000, "sourceEndMs": 1000}]}])");
  auto id = split_track_clip(tracks, "a", 2000);
  ASSERT_EQ(id, "0123456789");
  const auto& clips = tracks[0].clips;
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(compact(serialize_clip(clips[0])),
            canonical(R"({"id": "a", "media": "m1", "outputStartMs": 1000.0, "sourceStartMs": 4000.0,
                "sourceEndMs": 6000.0, "speed": 2.0, "link": {"sourceMs": 9000.0},
                "animIn": {"kind": "fade", "durationMs": 450.0}, "shadow": 0.5, "krFuture": [1]})"));
  EXPECT_EQ(compact(serialize_clip(clips[1])),
            canonical(R"({"id": "0123456789", "media": "m1", "outputStartMs": 2000.0,
                "sourceStartMs": 6000.0, "sourceEndMs": 8000.0, "speed": 2.0,
                "link": {"sourceMs": 10000.0}, "animOut": {"kind": "zoom", "durationMs": 450.0},
                "shadow": 0.5, "krFuture": [1]})"));
  EXPECT_EQ(clips[2].id, "z");
}

TEST(SplitTrackClip, ASpeedBelowTheFloorSplitsWhereTheClipIsShown) {
  // Speed 0 plays at 0.01: 10 ms of source fill 1000 ms of output.
  auto tracks = tracks_of(R"([{"id": "tx", "kind": "text", "clips": [
      {"id": "a", "outputStartMs": 0, "sourceEndMs": 10, "speed": 0, "text": {"content": "x"}}]}])");
  ASSERT_TRUE(split_track_clip(tracks, "a", 500));
  EXPECT_EQ(tracks[0].clips[0].sourceEndMs, 5);
  EXPECT_EQ(tracks[0].clips[1].sourceStartMs, 5);
  EXPECT_FALSE(split_track_clip(tracks, "missing", 500));
}

TEST(TracksRemoveClip, DropsEmptiedTitleAndOverlayLanesOnly) {
  struct Case {
    const char* id;
    bool removed;
    const char* after;
  };
  const Case cases[] = {
      {"o", true, "tx:t t@0-200 | au:a a@0-200 | x:v/other"},
      {"t", true, "ov:v/overlay o@0-200 | au:a a@0-200 | x:v/other"},
      {"a", true, "tx:t t@0-200 | ov:v/overlay o@0-200 | au:a | x:v/other"},
      {"nobody", false, "tx:t t@0-200 | ov:v/overlay o@0-200 | au:a a@0-200 | x:v/other"},
  };
  for (const Case& c : cases) {
    auto tracks = tracks_of(R"([
        {"id": "empty-text", "kind": "text", "role": "anything"},
        {"id": "tx", "kind": "text", "clips": [{"id": "t", "sourceEndMs": 200}]},
        {"id": "ov", "kind": "video", "role": "overlay", "clips": [{"id": "o", "sourceEndMs": 200}]},
        {"id": "empty-ov", "kind": "video", "role": "overlay"},
        {"id": "au", "kind": "audio", "clips": [{"id": "a", "sourceEndMs": 200}]},
        {"id": "x", "kind": "video", "role": "other"}])");
    EXPECT_EQ(tracks_remove_clip(tracks, c.id), c.removed) << c.id;
    EXPECT_EQ(layout(tracks), c.after) << c.id;
  }
}

TEST(TracksRemoveClip, RemovesEveryClipWithTheId) {
  auto tracks = tracks_of(R"([{"id": "t1", "kind": "text", "clips": [{"id": "d"}, {"id": "k"}, {"id": "d"}]},
                               {"id": "t2", "kind": "text", "clips": [{"id": "d"}]}])");
  EXPECT_TRUE(tracks_remove_clip(tracks, "d"));
  EXPECT_EQ(layout(tracks), "t1:t k@0-0");
}

}  // namespace
}  // namespace kr::project
