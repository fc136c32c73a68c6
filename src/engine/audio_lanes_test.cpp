#include "engine/audio_lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "core/id.hpp"
#include "core/json/json_writer.hpp"
#include "engine/engine_test_support.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::engine {
namespace {

using project::AudioClip;
using project::AudioTrackKind;
using project::MusicClip;
using project::VoiceOver;
using testing::card_slice;
using testing::video_slice;
using testing::voice_over_take;

constexpr auto kMic = AudioTrackKind::Microphone;
constexpr auto kSys = AudioTrackKind::SystemAudio;

project::AudioConfig audio_config(double volume = 1) {
  project::AudioConfig audio;
  audio.volume = volume;
  return audio;
}

AudioClip stored_clip(std::string id, AudioTrackKind track, double start, double length,
                      std::uint32_t layer = 0) {
  AudioClip clip;
  clip.id = std::move(id);
  clip.track = track;
  clip.outputStartMs = start;
  clip.sourceEndMs = length;
  clip.layer = layer;
  return clip;
}

// A project whose one scene plays the recording 0-60000 unchanged.
project::Project one_minute_project() {
  project::Project p;
  p.config.audio = audio_config();
  project::Scene scene;
  scene.id = "s";
  scene.slices = {video_slice("a", 0, 60000)};
  p.scenes.push_back(std::move(scene));
  return p;
}

struct Placed {
  std::string id;
  double start, end, speed, volume, boost;
  AudioTrackKind track;
  bool muted;
  friend bool operator==(const Placed&, const Placed&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << p.id << " " << p.start << "-" << p.end << " x" << p.speed << " v" << p.volume
               << " +" << p.boost << "dB " << (p.track == kMic ? "mic" : "sys")
               << (p.muted ? " muted" : "");
  }
};

std::vector<Placed> placed(const std::vector<AudioClipPlacement>& clips) {
  std::vector<Placed> out;
  for (const auto& c : clips) {
    out.push_back({c.id, c.output_start_ms, c.output_end_ms, c.speed, c.volume, c.boost_db, c.track,
                   c.muted});
  }
  return out;
}

TEST(SceneAudioClips, DerivesOneClipPerVideoSliceAndTrack) {
  project::Scene scene;
  scene.slices = {video_slice("v1", 0, 4000, 0.5), card_slice("c", 4000, 2000),
                  video_slice("v2", 10000, 12000)};
  scene.slices[0].volume = 0.5;
  scene.slices[0].systemAudioVolume = 0.25;
  project::AudioConfig audio = audio_config(0.8);
  audio.krMicrophoneBoostDb = 30;
  audio.muteSystemAudio = true;
  EXPECT_EQ(placed(scene_audio_clips(scene, {kMic, kSys}, audio)),
            (std::vector<Placed>{{"v1", 0, 2000, 2, 0.4, 24, kMic, false},
                                 {"v1", 0, 2000, 2, 0.25, 0, kSys, true},
                                 {"v2", 4000, 6000, 1, 0.8, 24, kMic, false},
                                 {"v2", 4000, 6000, 1, 1, 0, kSys, true}}));
  // The tracks come in the order asked for.
  EXPECT_EQ(scene_audio_clips(scene, {kSys, kMic}, audio)[0].track, kSys);
  EXPECT_TRUE(scene_audio_clips(scene, {}, audio).empty());
}

TEST(SceneAudioClips, TakesStoredClipsOfTheWantedTracks) {
  project::Scene scene;
  scene.slices = {video_slice("v", 0, 10000)};
  std::vector<AudioClip> clips{stored_clip("m1", kMic, 100, 1000), stored_clip("m2", kMic, 0, 500),
                               stored_clip("m3", kMic, 0, 500), stored_clip("s1", kSys, 50, 400),
                               stored_clip("s2", kSys, 0, 300), stored_clip("z", kMic, 10, 100)};
  clips[0].krBoostDb = 30;
  clips[0].speed = 2;
  clips[0].volume = 0.5;
  clips[2].krBoostDb = NAN;
  clips[3].krBoostDb = -5;
  clips[3].muted = true;
  // A speed of 0 plays at the slowest speed the clip list knows instead of
  // lasting forever.
  clips[5].speed = 0;
  project::write_scene_audio_clips(scene, clips);
  project::AudioConfig audio = audio_config(0.8);
  audio.krMicrophoneBoostDb = 6;
  audio.muteMicrophone = true;
  EXPECT_EQ(placed(scene_audio_clips(scene, {kSys, kMic}, audio)),
            (std::vector<Placed>{{"m1", 100, 600, 2, 0.4, 24, kMic, true},
                                 {"m2", 0, 500, 1, 0.8, 6, kMic, true},
                                 {"m3", 0, 500, 1, 0.8, 6, kMic, true},
                                 {"s1", 50, 450, 1, 1, 0, kSys, true},
                                 {"s2", 0, 300, 1, 1, 0, kSys, false},
                                 {"z", 10, 10010, 0, 0.8, 6, kMic, true}}));
  EXPECT_EQ(scene_audio_clips(scene, {kSys}, audio).size(), 2u);
  // An empty stored list means the user removed them all.
  project::write_scene_audio_clips(scene, std::vector<AudioClip>{});
  EXPECT_TRUE(scene_audio_clips(scene, {kMic, kSys}, audio).empty());
}

struct VoicePlaced {
  std::string id;
  double start, end, offset, boost;
  std::uint32_t lane;
  friend bool operator==(const VoicePlaced&, const VoicePlaced&) = default;
  friend std::ostream& operator<<(std::ostream& out, const VoicePlaced& p) {
    return out << p.id << " " << p.start << "-" << p.end << " @" << p.offset << " +" << p.boost
               << "dB lane " << p.lane;
  }
};

std::vector<VoicePlaced> voices(const std::vector<VoiceOverPlacement>& placements) {
  std::vector<VoicePlaced> out;
  for (const auto& p : placements) {
    out.push_back({p.id, p.output_start_ms, p.output_end_ms, p.file_offset_ms, p.boost_db, p.lane});
  }
  return out;
}

TEST(VoiceOverPlacements, PlacesTakesThatAreShownAndCutsThemAtTheEnd) {
  project::Scene scene;
  // Source 0-5000 and 8000-20000: output 0-5000 and 5000-17000.
  scene.slices = {video_slice("a", 0, 5000), video_slice("b", 8000, 20000)};
  scene.voiceOvers = {voice_over_take("cut", 6000, 1000),  voice_over_take("late", 18000, 5000, 2),
                      voice_over_take("slow", 1000, 1000), voice_over_take("early", 0, 500),
                      voice_over_take("same", 1000, 300),  voice_over_take("empty", 0, 0),
                      voice_over_take("nofile", 0, 1000),  voice_over_take("atend", 20000, 1000)};
  scene.voiceOvers[1].krBoostDb = 40;
  scene.voiceOvers[2].timeScale = 2;
  scene.voiceOvers[2].krFileOffsetMs = 250;
  scene.voiceOvers[3].krFileOffsetMs = -100;
  scene.voiceOvers[3].krBoostDb = NAN;
  scene.voiceOvers[6].fileName.clear();
  EXPECT_EQ(voices(voice_over_placements(scene, timeline_segments(scene.slices))),
            (std::vector<VoicePlaced>{{"early", 0, 500, 0, 0, 0},
                                      {"slow", 1000, 3000, 250, 0, 0},
                                      {"same", 1000, 1300, 0, 0, 0},
                                      {"late", 15000, 17000, 0, 24, 2}}));
  EXPECT_TRUE(voice_over_placements(scene, SegmentList{}).empty());
}

TEST(SplitVoiceOver, KeepsBothPartsAtLeast200MsAndReadsOnInTheFile) {
  project::Scene scene;
  scene.slices = {video_slice("a", 0, 3000), video_slice("b", 5000, 10000)};
  // Output 0-3000 shows source 0-3000, output 3000-8000 source 5000-10000;
  // the take plays output 4000-5000.
  VoiceOver v = voice_over_take("t", 6000, 1000, 3);
  v.krFileOffsetMs = 40;
  v.extra["note"] = "kept";
  scene.voiceOvers = {v, voice_over_take("other", 0, 100)};
  const SegmentList segments = timeline_segments(scene.slices);

  for (double t : {4150.0, 4801.0, 3900.0, double{NAN}}) {
    project::Scene copy = scene;
    EXPECT_FALSE(split_voice_over(copy, segments, "t", t)) << t;
    EXPECT_EQ(copy.voiceOvers.size(), 2u);
  }
  EXPECT_FALSE(split_voice_over(scene, segments, "missing", 4500));

  const auto id = split_voice_over(scene, segments, "t", 4500);
  ASSERT_TRUE(id);
  ASSERT_EQ(scene.voiceOvers.size(), 3u);
  const VoiceOver& first = scene.voiceOvers[0];
  const VoiceOver& second = scene.voiceOvers[1];
  EXPECT_EQ(first.id, "t");
  EXPECT_EQ(first.voiceoverDurationMs, 500);
  EXPECT_EQ(first.krFileOffsetMs, 40);
  EXPECT_EQ(second.id, *id);
  EXPECT_NE(*id, "t");
  EXPECT_EQ(second.sourceStartMs, 6500);
  EXPECT_EQ(second.voiceoverDurationMs, 500);
  EXPECT_EQ(second.krFileOffsetMs, 540);
  EXPECT_EQ(second.krLayer, 3u);
  EXPECT_EQ(core::write_json_compact(second.extra.at("note")), "\"kept\"");
  EXPECT_EQ(scene.voiceOvers[2].id, "other");
}

TEST(SplitVoiceOver, MeasuresTheFileThroughTheTakesTimeScale) {
  project::Scene scene;
  scene.slices = {video_slice("a", 0, 10000)};
  VoiceOver v = voice_over_take("t", 0, 1000);
  v.timeScale = 2;  // plays 2000 ms of output
  scene.voiceOvers = {v};
  const SegmentList segments = timeline_segments(scene.slices);
  ASSERT_TRUE(split_voice_over(scene, segments, "t", 500));
  EXPECT_EQ(scene.voiceOvers[0].voiceoverDurationMs, 250);
  EXPECT_EQ(scene.voiceOvers[1].voiceoverDurationMs, 750);
  EXPECT_EQ(scene.voiceOvers[1].krFileOffsetMs, 250);
  const auto placements = voice_over_placements(scene, segments);
  ASSERT_EQ(placements.size(), 2u);
  EXPECT_EQ(placements[0].output_end_ms, 500);
  EXPECT_EQ(placements[1].output_start_ms, 500);
  EXPECT_EQ(placements[1].output_end_ms, 2000);
}

TEST(ProjectMusicClips, ExistOnlyWithBackgroundAudio) {
  project::Project p = one_minute_project();
  const SegmentList segments = timeline_segments(p.scenes[0].slices);
  project::write_scene_music_clips(p.scenes[0], std::vector<MusicClip>{{.id = "m", .durationMs = 5}});
  EXPECT_TRUE(project_music_clips(p, segments).empty());

  p.config.audio.backgroundAudioFileName = "song.mp3";
  auto music = project_music_clips(p, segments);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].id, "m");

  project::write_scene_music_clips(p.scenes[0], std::nullopt);
  music = project_music_clips(p, segments);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].id, "music");
  EXPECT_EQ(music[0].outputStartMs, 0);
  EXPECT_EQ(music[0].durationMs, 60000);
  EXPECT_EQ(music[0].fadeInMs, 1000);
  EXPECT_EQ(music[0].fadeOutMs, 1000);
  EXPECT_FALSE(music[0].fileName);
  EXPECT_FALSE(music[0].volume);
}

struct Lane {
  std::string id;
  double start, end;
  std::uint32_t layer;
  friend bool operator==(const Lane&, const Lane&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Lane& l) {
    return out << l.id << " " << l.start << "-" << l.end << " lane " << l.layer;
  }
};

std::vector<Lane> lanes(const std::vector<LaneItem>& items) {
  std::vector<Lane> out;
  for (const auto& item : items) {
    out.push_back({item.id, item.outputStartMs, project::audio_clip_output_end(item), item.layer});
  }
  return out;
}

TEST(LaneItems, ListsRecordedAudioThenVoiceOversThenMusic) {
  project::Project p = one_minute_project();
  p.config.audio.backgroundAudioFileName = "song.mp3";
  project::Scene& scene = p.scenes[0];
  project::write_scene_audio_clips(scene, std::vector<AudioClip>{stored_clip("mic", kMic, 0, 60000)});
  scene.voiceOvers = {voice_over_take("b", 9000, 1000, 1), voice_over_take("a", 2000, 1000, 2),
                      voice_over_take("gone", 70000, 10)};
  const SegmentList segments = timeline_segments(scene.slices);
  // The derived music takes the lowest lane clear of everything before it.
  EXPECT_EQ(lanes(lane_items(p, segments)),
            (std::vector<Lane>{{"mic", 0, 60000, 0},
                               {"vo:a", 2000, 3000, 2},
                               {"vo:b", 9000, 10000, 1},
                               {"mu:music", 0, 60000, 3}}));
  EXPECT_TRUE(lane_items(project::Project{}, segments).empty());
  // Over the clips a caller read: the same list, and what it was handed.
  EXPECT_EQ(lanes(lane_items(p, segments, project::read_scene_audio_clips(scene))), lanes(lane_items(p, segments)));
  EXPECT_EQ(lanes(lane_items(p, segments, std::nullopt)).front().id, "vo:a");

  const std::pair<std::vector<std::uint32_t>, std::uint32_t> next_cases[] = {
      {{}, 1}, {{0}, 1}, {{0, 2}, 3}, {{5, 1}, 6}};
  for (const auto& [layers, next] : next_cases) {
    std::vector<LaneItem> items;
    for (std::uint32_t layer : layers) items.push_back(stored_clip("x", kMic, 0, 1, layer));
    EXPECT_EQ(next_free_lane(items), next) << layers.size();
  }
  EXPECT_EQ(lane_item_kind("vo:"), LaneItemKind::VoiceOver);
  EXPECT_EQ(lane_item_kind("mu:x"), LaneItemKind::Music);
  EXPECT_EQ(lane_item_kind("vo"), LaneItemKind::RecordedAudio);
}

std::string scene_text(const project::Project& p) {
  return core::write_json_compact(project::serialize_scene(p.scenes[0]));
}

TEST(NormalizeLanes, PacksOverlapsAndNumbersLanesDensely) {
  project::Project p = one_minute_project();
  project::Scene& scene = p.scenes[0];
  project::write_scene_audio_clips(scene, std::vector<AudioClip>{
      stored_clip("x", kMic, 0, 1000, 7), stored_clip("y", kMic, 0, 1000, 3),
      stored_clip("z", kSys, 1000, 1000, 3), stored_clip("w", kMic, 0, 1000, 0)});
  scene.voiceOvers = {voice_over_take("late", 2500, 1000, 3), voice_over_take("early", 2000, 1000, 3)};
  const SegmentList segments = timeline_segments(scene.slices);
  normalize_lanes(p, segments);

  std::vector<std::pair<std::string, std::uint32_t>> stored;
  const auto clips = project::read_scene_audio_clips(scene);
  ASSERT_TRUE(clips);
  for (const AudioClip& c : *clips) stored.emplace_back(c.id, c.layer);
  EXPECT_EQ(stored, (std::vector<std::pair<std::string, std::uint32_t>>{
                        {"x", 2}, {"y", 1}, {"z", 1}, {"w", 0}}));
  // The earlier take keeps its lane (3, now 1); the later one, overlapping
  // it, moves to the lowest lane where it fits.
  EXPECT_EQ(scene.voiceOvers[0].krLayer, 0u);
  EXPECT_EQ(scene.voiceOvers[1].krLayer, 1u);
  EXPECT_EQ(scene.voiceOvers[0].sourceStartMs, 2500);
  // Without background audio there is no music to store.
  EXPECT_FALSE(project::read_scene_music_clips(scene));

  // Packed lanes stay as they are, and so does the stored list, down to an
  // entry that does not read.
  scene.extra["krAudioClips"].push_back("unreadable");
  const std::string packed = scene_text(p);
  normalize_lanes(p, segments);
  EXPECT_EQ(scene_text(p), packed);
}

// The packing rule written out plainly: each item, in order, keeps its lane
// unless it overlaps an item placed there before, else takes the lowest lane
// where it overlaps none; then the lanes are numbered densely.
std::vector<std::uint32_t> packed_lanes_by_rule(std::vector<LaneItem> items) {
  std::vector<const LaneItem*> placed;
  const auto free_on = [&](const LaneItem& item, std::uint32_t lane) {
    for (const LaneItem* other : placed) {
      if (other->layer == lane && item.outputStartMs < project::audio_clip_output_end(*other) &&
          other->outputStartMs < project::audio_clip_output_end(item)) {
        return false;
      }
    }
    return true;
  };
  for (LaneItem& item : items) {
    if (!free_on(item, item.layer)) {
      item.layer = 0;
      while (!free_on(item, item.layer)) ++item.layer;
    }
    placed.push_back(&item);
  }
  project::compact_audio_clip_layers(items);
  std::vector<std::uint32_t> lanes;
  for (const LaneItem& item : items) lanes.push_back(item.layer);
  return lanes;
}

TEST(NormalizeLanes, FollowsThePackingRuleOnCrowdedLanes) {
  // Starts on a 250 ms grid and lengths of 0 to 750 ms make many ties,
  // touching ends and empty ranges.
  std::uint32_t seed = 7;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 50; ++round) {
    std::vector<AudioClip> clips;
    for (int i = 0; i < 40; ++i) {
      clips.push_back(stored_clip("c" + std::to_string(i), kMic, 250.0 * next(20), 250.0 * next(4),
                                  next(4)));
    }
    std::vector<AudioClip> sorted = clips;
    std::stable_sort(sorted.begin(), sorted.end(), [](const AudioClip& a, const AudioClip& b) {
      return a.outputStartMs < b.outputStartMs;
    });
    const std::vector<std::uint32_t> expected = packed_lanes_by_rule(sorted);

    project::Project p = one_minute_project();
    project::write_scene_audio_clips(p.scenes[0], clips);
    normalize_lanes(p, timeline_segments(p.scenes[0].slices));
    const auto stored = project::read_scene_audio_clips(p.scenes[0]);
    ASSERT_TRUE(stored);
    std::vector<std::uint32_t> got;
    for (const AudioClip& s : sorted) {
      got.push_back(std::find_if(stored->begin(), stored->end(), [&](const AudioClip& c) {
                      return c.id == s.id;
                    })->layer);
    }
    EXPECT_EQ(got, expected) << "round " << round;
  }
}

TEST(NormalizeLanes, StoresTheDerivedMusicClipOnce) {
  project::Project p = one_minute_project();
  p.config.audio.backgroundAudioFileName = "song.mp3";
  p.scenes[0].voiceOvers = {voice_over_take("v", 0, 1000)};
  const SegmentList segments = timeline_segments(p.scenes[0].slices);
  normalize_lanes(p, segments);
  const auto music = project::read_scene_music_clips(p.scenes[0]);
  ASSERT_TRUE(music);
  ASSERT_EQ(music->size(), 1u);
  EXPECT_EQ((*music)[0].id, "music");
  EXPECT_EQ((*music)[0].layer, 1u);
  EXPECT_EQ((*music)[0].durationMs, 60000);
  // Recorded audio stays derived: no list is written for it.
  EXPECT_FALSE(project::read_scene_audio_clips(p.scenes[0]));

  const std::string stored = scene_text(p);
  normalize_lanes(p, segments);
  EXPECT_EQ(scene_text(p), stored);
}

TEST(MoveLaneItem, WritesLanesAndMovedStartsBack) {
  project::Project p = one_minute_project();
  p.config.audio.backgroundAudioFileName = "song.mp3";
  project::Scene& scene = p.scenes[0];
  project::write_scene_audio_clips(scene, std::vector<AudioClip>{stored_clip("mic", kMic, 0, 5000)});
  project::write_scene_music_clips(scene, std::vector<MusicClip>{
      {.id = "song", .outputStartMs = 0, .durationMs = 20000, .layer = 2}});
  scene.voiceOvers = {voice_over_take("v", 1000, 2000, 1), voice_over_take("w", 30000, 1000, 1)};
  const SegmentList segments = timeline_segments(scene.slices);
  normalize_lanes(p, segments);

  // Down onto the recorded audio's lane: the take's start is taken there,
  // so it moves to the nearest free start and is re-anchored.
  EXPECT_EQ(move_lane_item(p, segments, "vo:v", -1), 0u);
  EXPECT_EQ(scene.voiceOvers[0].krLayer, 0u);
  EXPECT_EQ(scene.voiceOvers[0].sourceStartMs, 5000);
  EXPECT_EQ(scene.voiceOvers[1].krLayer, 1u);
  EXPECT_EQ(scene.voiceOvers[1].sourceStartMs, 30000);

  // Music moves down beside the take left on lane 1, which it does not touch.
  EXPECT_EQ(move_lane_item(p, segments, "mu:song", -1), 1u);
  EXPECT_EQ((*project::read_scene_music_clips(scene))[0].layer, 1u);
  EXPECT_EQ((*project::read_scene_music_clips(scene))[0].outputStartMs, 0);
  EXPECT_EQ(scene.voiceOvers[1].krLayer, 1u);

  // An unknown item changes nothing; a move below lane 0 stays where it is.
  const std::string before = scene_text(p);
  EXPECT_FALSE(move_lane_item(p, segments, "vo:missing", 1));
  EXPECT_EQ(move_lane_item(p, segments, "mic", -1), 0u);
  EXPECT_EQ(scene_text(p), before);

  // The moved items stay put when the lanes are normalised again.
  normalize_lanes(p, segments);
  EXPECT_EQ(scene_text(p), before);
}

}  // namespace
}  // namespace kr::engine
