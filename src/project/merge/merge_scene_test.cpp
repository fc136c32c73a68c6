#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "project/document/items.hpp"
#include "project/editing/track_clips.hpp"
#include "project/merge/merge_recording.hpp"
#include "project/test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::project {
namespace {

using testing::compact;
using testing::parse;

Slice recording_slice(double start, double end, double time_scale = 1) {
  Slice slice;
  slice.id = "src-slice";
  slice.sourceStartMs = start;
  slice.sourceEndMs = end;
  slice.timeScale = time_scale;
  return slice;
}

Slice card_slice(double duration, double at = 0) {
  Slice slice = recording_slice(at, at);
  slice.krCard = Card{.durationMs = duration};
  return slice;
}

Clip title_at(double output_start, double length) {
  Clip clip = new_text_clip(output_start, length, "t");
  clip.id = "src-clip";
  return clip;
}

Track track_of(TimelineTrackKind kind, std::optional<std::string> role, std::vector<Clip> clips) {
  return Track{.id = "src-track", .kind = kind, .role = std::move(role), .clips = std::move(clips)};
}

bool fresh(const std::string& id) { return id.rfind("src", 0) != 0 && !id.empty(); }

// "start-end type" per layout.
std::string layouts_text(const std::vector<Layout>& layouts) {
  std::ostringstream out;
  for (const Layout& layout : layouts) out << layout.sourceStartMs << '-' << layout.sourceEndMs << ' ' << layout.type << "; ";
  return out.str();
}

TEST(MergeScene, MovesTheSourceMaterialAfterTheTargetsOwn) {
  core::ScopedIdSource ids(core::sequential_id_source());
  Scene target = new_recording_scene("Default", 0);
  target.slices = {recording_slice(0, 10000), card_slice(2000)};

  Scene source = new_recording_scene("Other", 3);
  source.slices = {recording_slice(0, 5000), card_slice(1000, 4000)};
  Zoom zoom = new_click_zoom(1000, 3000, 2);
  zoom.id = "src-zoom";
  source.zooms = {zoom};
  Layout layout = new_layout(2000, 4000, "camera-overlay");
  layout.id = "src-layout";
  source.layouts = {layout};
  Mask mask = new_mask(500, 800, "highlight", {});
  mask.id = "src-mask";
  source.masks = {mask};
  source.voiceOvers = {VoiceOver{.id = "src-take", .sourceStartMs = 100, .voiceoverDurationMs = 700,
                                 .fileName = "take.wav", .krFileOffsetMs = 50}};
  Clip title = title_at(500, 2000);
  title.link = Link{700};
  Clip overlay = title_at(0, 1000);
  overlay.text.reset();
  overlay.media = "m1";
  overlay.sourceStartMs = 300;
  overlay.sourceEndMs = 1300;
  write_scene_tracks(source, {track_of(TimelineTrackKind::Text, std::nullopt, {title}),
                              track_of(TimelineTrackKind::Video, std::string(kOverlayRole), {overlay})});
  write_scene_media(source, {MediaItem{.id = "m1", .path = "media/a.png"}});
  source.extra["krMusicClips"] = parse(R"([{"id":"music","outputStartMs":0,"durationMs":5,"fileOffsetMs":0,"fadeInMs":0,"fadeOutMs":0,"layer":0,"muted":false}])");
  source.extra["krChapters"] = parse(R"([{"id":"c","atMs":5}])");
  source.extra["other"] = 1;

  merge_scene_recording(target, source, JoinResult{.append_offset_ms = 10000}, {});

  ASSERT_EQ(target.slices.size(), 4u);
  EXPECT_EQ(target.slices[2].sourceStartMs, 10000);
  EXPECT_EQ(target.slices[2].sourceEndMs, 15000);
  EXPECT_EQ(target.slices[3].sourceStartMs, 14000);  // card slices move too
  EXPECT_EQ(target.slices[3].sourceEndMs, 14000);
  ASSERT_EQ(target.zooms.size(), 1u);
  EXPECT_EQ(target.zooms[0].sourceStartMs, 11000);
  EXPECT_EQ(target.zooms[0].sourceEndMs, 13000);
  EXPECT_EQ(target.zooms[0].zoom, 2);
  ASSERT_EQ(target.layouts.size(), 1u);
  EXPECT_EQ(layouts_text(target.layouts), "12000-14000 camera-overlay; ");
  ASSERT_EQ(target.masks.size(), 1u);
  EXPECT_EQ(target.masks[0].sourceStartMs, 10500);
  EXPECT_EQ(target.masks[0].sourceEndMs, 10800);
  ASSERT_EQ(target.voiceOvers.size(), 1u);
  EXPECT_EQ(target.voiceOvers[0].sourceStartMs, 10100);
  EXPECT_EQ(target.voiceOvers[0].voiceoverDurationMs, 700);
  EXPECT_EQ(target.voiceOvers[0].krFileOffsetMs, 50);
  EXPECT_EQ(target.voiceOvers[0].fileName, "take.wav");

  // Output time moves by the target's length (10000 + the 2000 ms card), a
  // link by the append offset; media times stay.
  const auto tracks = read_scene_tracks(target);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].kind, TimelineTrackKind::Text);
  ASSERT_EQ(tracks[0].clips.size(), 1u);
  EXPECT_EQ(tracks[0].clips[0].outputStartMs, 12500);
  EXPECT_EQ(tracks[0].clips[0].sourceEndMs, 2000);
  EXPECT_EQ(tracks[0].clips[0].link->sourceMs, 10700);
  EXPECT_EQ(tracks[1].role, std::string(kOverlayRole));
  ASSERT_EQ(tracks[1].clips.size(), 1u);
  EXPECT_EQ(tracks[1].clips[0].outputStartMs, 12000);
  EXPECT_EQ(tracks[1].clips[0].sourceStartMs, 300);
  EXPECT_EQ(tracks[1].clips[0].sourceEndMs, 1300);
  ASSERT_EQ(read_scene_media(target).size(), 1u);

  for (const auto& id : {target.slices[2].id, target.slices[3].id, target.zooms[0].id, target.layouts[0].id,
                         target.masks[0].id, target.voiceOvers[0].id, tracks[0].id, tracks[0].clips[0].id,
                         tracks[1].id, tracks[1].clips[0].id}) {
    EXPECT_TRUE(fresh(id)) << id;
  }
  // Music, chapters, other keys and the scene's own fields stay behind.
  EXPECT_EQ(target.extra.find_value("krMusicClips"), nullptr);
  EXPECT_EQ(target.extra.find_value("krChapters"), nullptr);
  EXPECT_EQ(target.extra.find_value("other"), nullptr);
  EXPECT_EQ(target.name, "Default");
  EXPECT_EQ(target.index, 0u);
}

TEST(MergeScene, TargetLengthCountsSlicesAtTheirScaleAndCardsNotBelowZero) {
  struct Case {
    const char* name;
    std::vector<Slice> slices;
    double length;
  };
  const std::vector<Case> cases = {
      {"slice and card", {recording_slice(0, 10000), card_slice(2000)}, 12000},
      {"scaled", {recording_slice(1000, 2000, 2)}, 2000},
      {"zero scale counts 1", {recording_slice(0, 1000, 0)}, 1000},
      {"negative scale counts 1", {recording_slice(0, 1000, -3)}, 1000},
      {"end before start counts 0", {recording_slice(5000, 1000), recording_slice(0, 10)}, 10},
      {"negative card counts 0", {card_slice(-500), card_slice(300)}, 300},
      {"no slices", {}, 0},
  };
  for (const Case& c : cases) {
    Scene target = new_recording_scene("Default", 0);
    target.slices = c.slices;
    Scene source = new_recording_scene("Other", 0);
    write_scene_tracks(source, {track_of(TimelineTrackKind::Text, std::nullopt, {title_at(0, 1000)})});
    merge_scene_recording(target, source, JoinResult{}, {});
    EXPECT_EQ(read_scene_tracks(target).at(0).clips.at(0).outputStartMs, c.length) << c.name;
  }
}

TEST(MergeScene, SourceWithoutSlicesAddsOnePlainSliceOverTheAppendedRecording) {
  Scene target = new_recording_scene("Default", 0);
  target.slices = {recording_slice(0, 4000)};
  Scene source = new_recording_scene("Other", 0);
  merge_scene_recording(target, source, JoinResult{.append_offset_ms = 4000, .appended_duration_ms = 2500}, {});
  ASSERT_EQ(target.slices.size(), 2u);
  const Slice& added = target.slices[1];
  EXPECT_EQ(compact(serialize_slice(added)),
            R"({"id":")" + added.id +
                R"(","timeScale":1.0,"sourceStartMs":4000.0,"sourceEndMs":6500.0,"volume":1.0,)"
                R"("systemAudioVolume":1.0,"externalDeviceAudioVolume":1.0,"hideCursor":false,"disableSmoothMouseMovement":false})");
  EXPECT_TRUE(fresh(added.id));
}

// "track out src-src" per clip.
std::string audio_text(const Scene& scene) {
  auto clips = read_scene_audio_clips(scene);
  if (!clips) return "none";
  std::ostringstream out;
  for (const AudioClip& clip : *clips) {
    out << (clip.track == AudioTrackKind::Microphone ? "mic" : "sys") << ' ' << clip.outputStartMs << ' '
        << clip.sourceStartMs << '-' << clip.sourceEndMs << "; ";
  }
  return out.str();
}

TEST(MergeScene, DetachedAudioClipsAreJoinedWhenEitherSceneHasThem) {
  const AudioClip own{.id = "a", .outputStartMs = 100, .sourceStartMs = 0, .sourceEndMs = 500};
  const AudioClip theirs{.id = "src-a", .track = AudioTrackKind::SystemAudio, .outputStartMs = 0,
                         .sourceStartMs = 200, .sourceEndMs = 400};
  struct Case {
    const char* name;
    std::optional<std::vector<AudioClip>> target_clips, source_clips;
    JoinResult join;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"neither", std::nullopt, std::nullopt, {.has_microphone = true}, "none"},
      {"target only: source clips come from its slices",
       std::vector{own}, std::nullopt, {.append_offset_ms = 3000, .has_microphone = true},
       "mic 100 0-500; mic 3000 3000-4000; "},
      {"source only: target clips come from its slices",
       std::nullopt, std::vector{theirs}, {.append_offset_ms = 3000, .has_microphone = true, .has_system_audio = true},
       "mic 0 0-3000; sys 0 0-3000; sys 3000 3200-3400; "},
      {"no audio tracks", std::nullopt, std::vector{theirs}, {.append_offset_ms = 3000}, "sys 3000 3200-3400; "},
  };
  for (const Case& c : cases) {
    Scene target = new_recording_scene("Default", 0);
    target.slices = {recording_slice(0, 3000)};
    write_scene_audio_clips(target, c.target_clips);
    Scene source = new_recording_scene("Other", 0);
    source.slices = {recording_slice(0, 1000)};
    write_scene_audio_clips(source, c.source_clips);
    merge_scene_recording(target, source, c.join, {});
    EXPECT_EQ(audio_text(target), c.expected) << c.name;
    if (auto clips = read_scene_audio_clips(target); clips && !clips->empty()) {
      EXPECT_TRUE(fresh(clips->back().id)) << c.name;
    }
  }
}

TEST(MergeScene, VoiceOversTakeTheNamesOfTheirCopiedFiles) {
  Scene target = new_recording_scene("Default", 0);
  Scene source = new_recording_scene("Other", 0);
  source.voiceOvers = {
      VoiceOver{.id = "v1", .fileName = "a.wav",
                .source = parse(R"({"type":"microphone","krOriginal":"orig.wav","krEnhanced":"e"})")},
      VoiceOver{.id = "v2", .fileName = "b.wav", .source = Json("orig.wav")},
      VoiceOver{.id = "v3", .fileName = "orig.wav", .source = parse(R"({"krOriginal":5})")},
  };
  merge_scene_recording(target, source, JoinResult{}, {{"a.wav", "a-2.wav"}, {"orig.wav", "orig-3.wav"}});
  ASSERT_EQ(target.voiceOvers.size(), 3u);
  EXPECT_EQ(target.voiceOvers[0].fileName, "a-2.wav");
  EXPECT_EQ(compact(target.voiceOvers[0].source), R"({"type":"microphone","krOriginal":"orig-3.wav","krEnhanced":"e"})");
  EXPECT_EQ(target.voiceOvers[1].fileName, "b.wav");
  EXPECT_EQ(compact(target.voiceOvers[1].source), R"("orig.wav")");
  EXPECT_EQ(target.voiceOvers[2].fileName, "orig-3.wav");
  EXPECT_EQ(compact(target.voiceOvers[2].source), R"({"krOriginal":5})");
}

TEST(MergeScene, CameraGapsGetScreenOnlyLayoutsAndLayoutsEndSorted) {
  struct Case {
    const char* name;
    std::vector<Layout> layouts;
    std::vector<std::pair<double, double>> ranges;
    std::string expected;
  };
  auto layout = [](double start, double end, bool disabled = false) {
    Layout l = new_layout(start, end, "camera-overlay");
    l.isDisabled = disabled;
    return l;
  };
  const std::vector<Case> cases = {
      {"around a layout", {layout(12000, 15000)}, {{10000, 20000}},
       "10000-12000 screen-only; 12000-15000 camera-overlay; 15000-20000 screen-only; "},
      {"gaps of 1 ms or less", {layout(10000.5, 20000)}, {{10000, 20000}}, "10000.5-20000 camera-overlay; "},
      {"empty range list only sorts", {layout(5000, 6000), layout(1000, 2000)}, {},
       "1000-2000 camera-overlay; 5000-6000 camera-overlay; "},
      {"disabled layouts count", {layout(0, 50, true)}, {{0, 100}}, "0-50 camera-overlay; 50-100 screen-only; "},
      {"overlapping layouts", {layout(20, 60), layout(10, 40)}, {{0, 100}},
       "0-10 screen-only; 10-40 camera-overlay; 20-60 camera-overlay; 60-100 screen-only; "},
      {"later ranges see earlier fillers", {}, {{0, 100}, {50, 200}},
       "0-100 screen-only; 100-200 screen-only; "},
      {"a layout outside the range", {layout(500, 600)}, {{0, 100}},
       "0-100 screen-only; 500-600 camera-overlay; "},
  };
  for (const Case& c : cases) {
    Scene target = new_recording_scene("Default", 0);
    target.layouts = c.layouts;
    merge_scene_recording(target, new_recording_scene("Other", 0), JoinResult{.no_camera_ranges = c.ranges}, {});
    EXPECT_EQ(layouts_text(target.layouts), c.expected) << c.name;
  }

  // The source's own layouts, once moved, are counted as covering.
  Scene target = new_recording_scene("Default", 0);
  Scene source = new_recording_scene("Other", 0);
  source.layouts = {layout(1000, 2000)};
  merge_scene_recording(target, source, JoinResult{.no_camera_ranges = {{10000, 15000}}, .append_offset_ms = 10000}, {});
  EXPECT_EQ(layouts_text(target.layouts),
            "10000-11000 screen-only; 11000-12000 camera-overlay; 12000-15000 screen-only; ");
}

TEST(MergeScene, OnlyTitleAndOverlayLanesAreRedistributed) {
  Scene target = new_recording_scene("Default", 0);
  Clip own = title_at(0, 1000);
  own.id = "own";
  write_scene_tracks(target, {Track{.id = "titles", .kind = TimelineTrackKind::Text, .clips = {own}}});

  Scene source = new_recording_scene("Other", 0);
  Clip plain = title_at(100, 500);
  plain.text.reset();
  write_scene_tracks(source, {
                                 track_of(TimelineTrackKind::Text, std::nullopt, {title_at(1500, 500)}),
                                 track_of(TimelineTrackKind::Video, std::string("Overlay"), {plain}),
                                 track_of(TimelineTrackKind::Audio, std::nullopt, {plain}),
                                 track_of(TimelineTrackKind::Video, std::string(kOverlayRole), {plain}),
                             });
  merge_scene_recording(target, source, JoinResult{}, {});

  const auto tracks = read_scene_tracks(target);
  ASSERT_EQ(tracks.size(), 4u);
  // The title lands on the target's free title lane.
  EXPECT_EQ(tracks[0].id, "titles");
  ASSERT_EQ(tracks[0].clips.size(), 2u);
  EXPECT_EQ(tracks[0].clips[1].outputStartMs, 1500);
  // "Overlay" is not the overlay role: that lane and the audio lane come whole.
  EXPECT_EQ(tracks[1].role, std::string("Overlay"));
  EXPECT_EQ(tracks[2].kind, TimelineTrackKind::Audio);
  EXPECT_EQ(tracks[1].clips.size(), 1u);
  EXPECT_EQ(tracks[2].clips.size(), 1u);
  // The overlay clip gets a new overlay lane of its own.
  EXPECT_EQ(tracks[3].role, std::string(kOverlayRole));
  EXPECT_EQ(tracks[3].clips.size(), 1u);
  for (const Track& track : tracks) {
    EXPECT_TRUE(track.id == "titles" || fresh(track.id)) << track.id;
    for (const Clip& clip : track.clips) EXPECT_TRUE(clip.id == "own" || fresh(clip.id)) << clip.id;
  }
}

TEST(MergeScene, MediaItemsAreAddedOncePerId) {
  Scene target = new_recording_scene("Default", 0);
  write_scene_media(target, {MediaItem{.id = "m1", .path = "media/a.png"}});
  Scene source = new_recording_scene("Other", 0);
  write_scene_media(source, {MediaItem{.id = "m1", .path = "media/other.png"}, MediaItem{.id = "m2", .path = "media/b.png"},
                             MediaItem{.id = "m2", .path = "media/c.png"}});
  merge_scene_recording(target, source, JoinResult{}, {});
  const auto media = read_scene_media(target);
  ASSERT_EQ(media.size(), 2u);
  EXPECT_EQ(media[0].path, "media/a.png");
  EXPECT_EQ(media[1].path, "media/b.png");
}

// A list is written only when the source adds to it: a stored list keeps its
// unreadable entries (and its exact text) through a merge that leaves it be.
TEST(MergeScene, ListsTheSourceAddsNothingToStayAsStored) {
  Scene target = new_recording_scene("Default", 0);
  target.extra["krTracks"] = parse(R"([{"id": "t1", "kind": "text", "clips": []}, 5])");
  target.extra["krMedia"] = parse(R"([{"id": "m1", "path": "media/a.png", "kind": "image"}, "broken"])");
  const std::string tracks_before = compact(*target.extra.find_value("krTracks"));
  const std::string media_before = compact(*target.extra.find_value("krMedia"));

  Scene source = new_recording_scene("Other", 0);
  write_scene_media(source, {MediaItem{.id = "m1", .path = "media/a.png"}});  // known already
  merge_scene_recording(target, source, JoinResult{}, {});
  EXPECT_EQ(compact(*target.extra.find_value("krTracks")), tracks_before);
  EXPECT_EQ(compact(*target.extra.find_value("krMedia")), media_before);

  // A source that brings a track and a new media item changes both lists.
  write_scene_tracks(source, {track_of(TimelineTrackKind::Audio, std::nullopt, {title_at(0, 100)})});
  write_scene_media(source, {MediaItem{.id = "m2", .path = "media/b.png"}});
  merge_scene_recording(target, source, JoinResult{}, {});
  EXPECT_EQ(read_scene_tracks(target).size(), 2u);
  EXPECT_EQ(read_scene_media(target).size(), 2u);
}

}  // namespace
}  // namespace kr::project
