#include "engine/title_cards.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "core/json/json_writer.hpp"
#include "engine/engine_test_support.hpp"
#include "engine/timeline.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::engine {
namespace {

using project::AudioClip;
using project::Clip;
using project::Scene;
using project::Track;
using testing::card_slice;
using testing::video_slice;
using testing::with_transition;

Clip clip_at(std::string id, double output_start, double length) {
  Clip clip;
  clip.id = std::move(id);
  clip.outputStartMs = output_start;
  clip.sourceEndMs = length;
  return clip;
}

Clip title_at(std::string id, double output_start, double length, double speed = 1) {
  Clip clip = clip_at(std::move(id), output_start, length * speed);
  clip.speed = speed;
  clip.text = project::default_text_style("Hello");
  return clip;
}

AudioClip audio_at(std::string id, double output_start) {
  AudioClip clip;
  clip.id = std::move(id);
  clip.outputStartMs = output_start;
  clip.sourceEndMs = 1000;
  return clip;
}

// Output 0-4000 video, 4000-7000 a card, 7000-13000 video. A title spans the
// card; other items lie before and after it.
Scene card_project() {
  Scene scene;
  scene.id = "scene";
  scene.slices = {video_slice("intro", 0, 4000), card_slice("card", 4000, 3000),
                  video_slice("main", 4000, 10000)};
  Clip linked = clip_at("linked", 8000, 1000);
  linked.link = project::Link{5000};
  Track titles{"titles", project::TimelineTrackKind::Text, std::nullopt, false,
               {title_at("early", 1000, 500), title_at("on-card", 4000, 3000),
                title_at("later", 9000, 1000), linked}};
  Track overlays{"overlays", project::TimelineTrackKind::Video, "overlay", false,
                 {clip_at("overlay", 5500, 1000)}};
  project::write_scene_tracks(scene, {titles, overlays});
  project::write_scene_audio_clips(scene, std::vector{audio_at("mic", 2000), audio_at("sys", 7000)});
  project::MusicClip music;
  music.id = "music";
  music.outputStartMs = 8000;
  music.durationMs = 1000;
  project::write_scene_music_clips(scene, std::vector{music});
  return scene;
}

// The output starts of every item, in a line: "id=start ...".
std::string starts(const Scene& scene) {
  std::ostringstream out;
  for (const Track& track : project::read_scene_tracks(scene)) {
    for (const Clip& clip : track.clips) out << clip.id << "=" << clip.outputStartMs << " ";
  }
  if (auto audio = project::read_scene_audio_clips(scene)) {
    for (const AudioClip& clip : *audio) out << clip.id << "=" << clip.outputStartMs << " ";
  }
  if (auto music = project::read_scene_music_clips(scene)) {
    for (const auto& clip : *music) out << clip.id << "=" << clip.outputStartMs;
  }
  return out.str();
}

std::string slices_of(const Scene& scene) {
  std::ostringstream out;
  for (const Segment& segment : timeline_segments(scene.slices)) {
    const project::Slice& slice = scene.slices[segment.slice_index];
    out << slice.id << (segment.held ? "@" : ":") << segment.source_start_ms << " "
        << segment.output_start_ms << "-" << segment.output_end_ms << " ";
  }
  return out.str();
}

std::string written(const Scene& scene) { return core::write_json_compact(project::serialize_scene(scene)); }

TEST(TitleCards, InsertBlankCard) {
  struct Case {
    std::size_t index;
    double duration;
    double at;
    const char* slices;
    const char* starts;
  };
  const Case cases[] = {
      // Before the last slice, holding its first frame; 200 ms becomes 500.
      {2, 200, 7000,
       "intro:0 0-4000 card@4000 4000-7000 0123456789@4000 7000-7500 main:4000 7500-13500 ",
       "early=1000 on-card=4000 later=9500 linked=8000 overlay=5500 mic=2000 sys=7500 music=8000"},
      // Appended: holds the last frame and starts at the end of the video.
      {99, 1000, 13000,
       "intro:0 0-4000 card@4000 4000-7000 main:4000 7000-13000 0123456789@10000 13000-14000 ",
       "early=1000 on-card=4000 later=9000 linked=8000 overlay=5500 mic=2000 sys=7000 music=8000"},
      {0, 2500, 0,
       "0123456789@0 0-2500 intro:0 2500-6500 card@4000 6500-9500 main:4000 9500-15500 ",
       "early=3500 on-card=6500 later=11500 linked=8000 overlay=8000 mic=4500 sys=9500 music=8000"},
  };
  for (const Case& c : cases) {
    core::ScopedIdSource ids(core::sequential_id_source());
    Scene scene = card_project();
    EXPECT_EQ(insert_blank_card(scene, c.index, c.duration), c.at) << c.index;
    EXPECT_EQ(slices_of(scene), c.slices) << c.index;
    EXPECT_EQ(starts(scene), c.starts) << c.index;
  }

  // The new card in full, in a scene without slices or items.
  core::ScopedIdSource ids(core::sequential_id_source());
  Scene empty;
  EXPECT_EQ(insert_blank_card(empty, 3, 100), 0);
  EXPECT_EQ(written(empty),
            R"({"type":"","id":"","name":"","index":0,"zooms":[],"slices":[{"id":"0123456789",)"
            R"("timeScale":1.0,"sourceStartMs":0.0,"sourceEndMs":0.0,"volume":1.0,)"
            R"("systemAudioVolume":1.0,"externalDeviceAudioVolume":1.0,"hideCursor":false,)"
            R"("disableSmoothMouseMovement":false,"krCard":{"durationMs":500.0}}],)"
            R"("layouts":[],"masks":[],"voiceOvers":[]})");
}

TEST(TitleCards, InsertTitleCard) {
  core::ScopedIdSource ids(core::sequential_id_source());
  Scene scene = card_project();
  const std::string id = insert_title_card(scene, 2, "Chapter *two*", 2000);
  EXPECT_EQ(id, "GHIJKLMNOP");
  EXPECT_EQ(slices_of(scene),
            "intro:0 0-4000 card@4000 4000-7000 0123456789@4000 7000-9000 main:4000 9000-15000 ");
  EXPECT_EQ(scene.slices[2].krCard->background, "#0f1220");
  ASSERT_TRUE(scene.slices[3].krTransition);
  EXPECT_EQ(scene.slices[3].krTransition->kind, "crossfade");
  EXPECT_EQ(scene.slices[3].krTransition->durationMs, 600);
  EXPECT_EQ(starts(scene), "early=1000 on-card=4000 later=11000 linked=8000 overlay=5500 "
                           "GHIJKLMNOP=7000 mic=2000 sys=9000 music=8000");
  const std::vector<Track> tracks = project::read_scene_tracks(scene);
  const Clip* title = project::find_track_clip(tracks, id);
  ASSERT_TRUE(title);
  EXPECT_EQ(core::write_json_compact(project::serialize_clip(*title)),
            R"({"id":"GHIJKLMNOP","outputStartMs":7000.0,"sourceStartMs":0.0,"sourceEndMs":2000.0,)"
            R"("speed":1.0,"text":{"content":"Chapter *two*","font":"sans-serif","sizeRatio":0.08,)"
            R"("color":"#ffffff","accentColor":"#8ea2ff","subtitleColor":"#a1a1aa",)"
            R"("align":"center","position01":{"x":0.5,"y":0.5},"shadow":false},)"
            R"("animIn":{"kind":"words","durationMs":450.0},)"
            R"("animOut":{"kind":"blur","durationMs":450.0}})");

  struct Case {
    std::size_t index;
    double duration;
    const char* next_transition;  // of the slice after the new card, "none" for none
    double title_length;
  };
  const Case cases[] = {
      {2, 2000, "fade-black", 2000},  // a transition already there stays
      {1, 100, "none", 500},          // before a card: none added
      {99, 800, "none", 800},         // the last slice: nothing follows
  };
  for (const Case& c : cases) {
    Scene edited = card_project();
    edited.slices[2] = with_transition(edited.slices[2], "fade-black", 300);
    const std::string added = insert_title_card(edited, c.index, "Hi", c.duration);
    const std::size_t k = std::min(c.index, edited.slices.size() - 1);
    ASSERT_TRUE(edited.slices[k].krCard) << c.index;
    EXPECT_EQ(edited.slices[k].krCard->durationMs, c.title_length) << c.index;
    std::string next = "none";
    if (k + 1 < edited.slices.size() && edited.slices[k + 1].krTransition) {
      next = edited.slices[k + 1].krTransition->kind;
    }
    EXPECT_EQ(next, c.next_transition) << c.index;
    const std::vector<Track> edited_tracks = project::read_scene_tracks(edited);
    const Clip* clip = project::find_track_clip(edited_tracks, added);
    ASSERT_TRUE(clip) << c.index;
    EXPECT_EQ(clip->outputStartMs, timeline_segments(edited.slices)[k].output_start_ms) << c.index;
    EXPECT_EQ(clip_output_length(*clip), c.title_length) << c.index;
  }
}

TEST(TitleCards, RemoveTitleCard) {
  Scene scene = card_project();
  EXPECT_TRUE(remove_title_card(scene, 1));
  EXPECT_EQ(slices_of(scene), "intro:0 0-4000 main:4000 4000-10000 ");
  // The card's title and the overlay on it gather at the card's start.
  EXPECT_EQ(starts(scene),
            "early=1000 on-card=4000 later=6000 linked=8000 overlay=4000 mic=2000 sys=4000 music=8000");

  for (std::size_t index : {0u, 2u, 3u}) {
    Scene untouched = card_project();
    EXPECT_FALSE(remove_title_card(untouched, index)) << index;
    EXPECT_EQ(written(untouched), written(card_project())) << index;
  }
}

TEST(TitleCards, LayerItemsInRangeReachHalfAMillisecondPastTheBounds) {
  // The range is 1000-2000; each item is (start, length).
  Clip pinned = clip_at("pinned", 1200, 100);
  pinned.link = project::Link{1200};
  const std::vector<Track> tracks = {
      {"a", project::TimelineTrackKind::Text, std::nullopt, false,
       {clip_at("both 0.4 out", 999.6, 1000.8), clip_at("end 0.6 out", 1000, 1000.6), pinned}},
      {"b", project::TimelineTrackKind::Video, "overlay", false,
       {clip_at("start 0.6 out", 999.4, 500), title_at("fast", 1500, 250, 2), clip_at("inside", 1100, 10)}},
  };
  EXPECT_EQ(layer_items_in_range(tracks, 1000, 2000),
            (std::vector<std::string>{"both 0.4 out", "fast", "inside"}));

  // A walk yields one id per step and then nothing, however often asked.
  LayerItemCursor cursor;
  EXPECT_EQ(next_layer_item_in_range(tracks, cursor, 1000, 2000), "both 0.4 out");
  EXPECT_EQ(next_layer_item_in_range(tracks, cursor, 1000, 2000), "fast");
  EXPECT_EQ(next_layer_item_in_range(tracks, cursor, 1000, 2000), "inside");
  EXPECT_EQ(next_layer_item_in_range(tracks, cursor, 1000, 2000), std::nullopt);
  EXPECT_EQ(next_layer_item_in_range(tracks, cursor, 1000, 2000), std::nullopt);
  EXPECT_TRUE(layer_items_in_range({}, 0, 1e9).empty());
}

TEST(TitleCards, RemoveCardWithItems) {
  // The card lies at 4000-7000. Beside its own title: an overlay ending 0.3 ms
  // past it (goes), one ending 1 ms past it (stays), and a pinned title on it
  // (stays).
  Scene scene = card_project();
  std::vector<Track> tracks = project::read_scene_tracks(scene);
  Clip pinned = title_at("pinned", 4500, 500);
  pinned.link = project::Link{4000};
  tracks[0].clips.push_back(pinned);
  tracks[1].clips = {clip_at("just past", 6000, 1000.3)};
  tracks.push_back({"more", project::TimelineTrackKind::Video, "overlay", false,
                    {clip_at("too far", 6000, 1001)}});
  project::write_scene_tracks(scene, tracks);

  EXPECT_EQ(remove_card_with_items(scene, 1), (std::vector<std::string>{"on-card", "just past"}));
  EXPECT_EQ(slices_of(scene), "intro:0 0-4000 main:4000 4000-10000 ");
  // The emptied overlay lane goes; the items after the card move 3 s earlier.
  EXPECT_EQ(starts(scene), "early=1000 later=6000 linked=8000 pinned=4500 too far=4000 mic=2000 sys=4000 music=8000");

  for (std::size_t index : {0u, 2u, 3u, 99u}) {
    Scene untouched = card_project();
    EXPECT_EQ(remove_card_with_items(untouched, index), std::nullopt) << index;
    EXPECT_EQ(written(untouched), written(card_project())) << index;
  }
}

TEST(TitleCards, SetTitleCardDuration) {
  struct Case {
    double duration;
    const char* card;  // the card's segment afterwards
    const char* starts;
    double on_card_length;
  };
  const Case cases[] = {
      {5000, "card@4000 4000-9000 ",
       "early=1000 on-card=4000 later=11000 linked=8000 overlay=5500 mic=2000 sys=9000 music=8000",
       5000},
      // Shorter: items in the cut stretch gather at its start.
      {1000, "card@4000 4000-5000 ",
       "early=1000 on-card=4000 later=7000 linked=8000 overlay=5000 mic=2000 sys=5000 music=8000",
       1000},
      {100, "card@4000 4000-4500 ",
       "early=1000 on-card=4000 later=6500 linked=8000 overlay=4500 mic=2000 sys=4500 music=8000",
       500},
  };
  for (const Case& c : cases) {
    Scene scene = card_project();
    set_title_card_duration(scene, 1, c.duration);
    EXPECT_EQ(slices_of(scene).substr(15, 20), c.card) << c.duration;
    EXPECT_EQ(starts(scene), c.starts) << c.duration;
    const Clip on_card = project::read_scene_tracks(scene)[0].clips[1];
    EXPECT_EQ(clip_output_length(on_card), c.on_card_length) << c.duration;
    // Titles off the card keep their lengths.
    EXPECT_EQ(clip_output_length(project::read_scene_tracks(scene)[0].clips[0]), 500);
  }

  // Titles matching the card to within half a millisecond are stretched, at
  // their own speed; others, linked clips and overlays are not.
  Scene scene = card_project();
  std::vector<Track> tracks = project::read_scene_tracks(scene);
  Clip linked_title = title_at("linked-title", 4000, 3000);
  linked_title.link = project::Link{4000};
  tracks[0].clips = {title_at("fast", 4000.5, 2999.5, 2), title_at("late", 4000.6, 2999.4),
                     title_at("short", 4000, 2999.4), linked_title};
  tracks[1].clips = {clip_at("overlay", 4000, 3000)};
  project::write_scene_tracks(scene, tracks);
  set_title_card_duration(scene, 1, 4000);
  std::vector<double> lengths;
  for (const Track& track : project::read_scene_tracks(scene)) {
    for (const Clip& clip : track.clips) lengths.push_back(clip_output_length(clip));
  }
  EXPECT_EQ(lengths, (std::vector<double>{4000, 2999.4, 2999.4, 3000, 3000}));
  EXPECT_EQ(project::read_scene_tracks(scene)[0].clips[0].sourceEndMs, 8000);

  // Not a card: nothing changes.
  for (std::size_t index : {0u, 2u, 3u}) {
    Scene untouched = card_project();
    set_title_card_duration(untouched, index, 9000);
    EXPECT_EQ(written(untouched), written(card_project())) << index;
  }
}

TEST(TitleCards, ShiftTrackItems) {
  struct Case {
    double delta;
    const char* starts;
  };
  const Case cases[] = {
      // "a" starts too early to be touched; "b" and "c" may not move back
      // past where they stood; "sys" starts before 2000.
      {-3000, "a=1999.4 b=1999.6 c=1999.5 d=2000 e=3000 linked=2500 mic=2000 sys=1000 music=8000"},
      {3000, "a=1999.4 b=4999.6 c=4999.5 d=5500 e=9000 linked=2500 mic=5000 sys=1000 music=8000"},
  };
  for (const Case& c : cases) {
    Scene scene = card_project();
    Clip linked = clip_at("linked", 2500, 100);
    linked.link = project::Link{0};
    project::write_scene_tracks(
        scene, {Track{"t", project::TimelineTrackKind::Text, std::nullopt, false,
                      {clip_at("a", 1999.4, 10), clip_at("b", 1999.6, 10), clip_at("c", 1999.5, 10),
                       clip_at("d", 2500, 10), clip_at("e", 6000, 10), linked}}});
    project::write_scene_audio_clips(scene, std::vector{audio_at("mic", 2000), audio_at("sys", 1000)});
    shift_track_items(scene, 2000, c.delta);
    EXPECT_EQ(starts(scene), c.starts) << c.delta;
  }

  // Without an audio-clip list none is written; an unreadable one is kept as
  // it is; lists where nothing moves are not rewritten.
  Scene scene;
  scene.extra["krAudioClips"] = "not a list";
  project::Clip early = clip_at("early", 100, 10);
  project::write_scene_tracks(
      scene, {Track{"t", project::TimelineTrackKind::Text, std::nullopt, false, {early}}});
  scene.extra["krTracks"].push_back(core::Json("unreadable"));
  const std::string before = written(scene);
  shift_track_items(scene, 2000, 500);
  EXPECT_EQ(written(scene), before);
  Scene bare;
  shift_track_items(bare, 0, 500);
  EXPECT_EQ(written(bare), written(Scene{}));
}

}  // namespace
}  // namespace kr::engine
