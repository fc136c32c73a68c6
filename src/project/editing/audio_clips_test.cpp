#include "project/editing/audio_clips.hpp"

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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A microphone clip at speed 1 playing `length` ms of source from 0.
AudioClip clip(std::string id, std::uint32_t layer, double start, double length) {
  return AudioClip{.id = std::move(id), .outputStartMs = start, .sourceStartMs = 0,
                   .sourceEndMs = length, .layer = layer};
}

// "id@layer:start-end" per clip, in list order.
std::string layout(const std::vector<AudioClip>& clips) {
  std::ostringstream out;
  for (const AudioClip& c : clips) {
    out << (&c == clips.data() ? "" : " ") << c.id << '@' << c.layer << ':' << c.outputStartMs
        << '-' << audio_clip_output_end(c);
  }
  return out.str();
}

// The ids, each followed by a space.
std::string ids(const std::vector<const AudioClip*>& clips) {
  std::string out;
  for (const AudioClip* c : clips) out += c->id + " ";
  return out;
}

Slice recording_slice(double from, double to, double time_scale) {
  return Slice{.timeScale = time_scale, .sourceStartMs = from, .sourceEndMs = to, .volume = 0.8,
               .systemAudioVolume = 0.3};
}

TEST(AudioClipsFromSlices, FollowsTheSlicesAndSkipsTitleCards) {
  core::ScopedIdSource id_source(core::sequential_id_source());
  Scene scene;
  scene.slices.push_back(recording_slice(0, 4000, 0.5));
  Slice card = recording_slice(4000, 4000, 1);
  card.krCard = Card{.durationMs = 1500};
  scene.slices.push_back(card);
  scene.slices.push_back(recording_slice(4000, 6000, 1));
  auto clips = audio_clips_from_slices(scene, {AudioTrackKind::Microphone, AudioTrackKind::SystemAudio});
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_EQ(compact(serialize_audio_clip(clips[0])),
            canonical(R"({"id": "0123456789", "track": "microphone", "outputStartMs": 0.0,
                "sourceStartMs": 0.0, "sourceEndMs": 4000.0, "speed": 2.0, "volume": 0.8,
                "muted": false, "layer": 0})"));
  EXPECT_EQ(compact(serialize_audio_clip(clips[3])),
            canonical(R"({"id": "mnopqrstuv", "track": "systemAudio", "outputStartMs": 3500.0,
                "sourceStartMs": 4000.0, "sourceEndMs": 6000.0, "speed": 1.0, "volume": 0.3,
                "muted": false, "layer": 0})"));
  EXPECT_EQ(layout(clips), "0123456789@0:0-2000 GHIJKLMNOP@0:0-2000 WXYZabcdef@0:3500-5500 "
                           "mnopqrstuv@0:3500-5500");
}

TEST(AudioClipsFromSlices, TimeScaleGivesSpeedAndOutputLength) {
  const struct {
    double time_scale;
    double speed;
    double next_start;  // after 1000 ms of source
  } cases[] = {{1, 1, 1000}, {0.5, 2, 500},   {2, 0.5, 2000},   {0, 1, 1000},
               {-2, 1, 1000}, {kNaN, 1, 1000}, {200, 0.01, 200000}};
  for (auto c : cases) {
    Scene scene;
    scene.slices = {recording_slice(0, 1000, c.time_scale), recording_slice(0, 10, 1)};
    auto clips = audio_clips_from_slices(scene, {AudioTrackKind::Microphone, AudioTrackKind::Microphone});
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[0].speed, c.speed) << c.time_scale;
    EXPECT_EQ(clips[1].track, AudioTrackKind::Microphone);
    EXPECT_EQ(clips[2].outputStartMs, c.next_start) << c.time_scale;
  }
}

TEST(AudioLayers, ClipsInLayerAreSortedStablyWithoutTheExcludedOne) {
  std::vector<AudioClip> clips = {clip("c", 0, 3000, 10), clip("a", 0, 1000, 10), clip("x", 1, 0, 10),
                                  clip("b", 0, 1000, 10), clip("", 0, 500, 10),   clip("n", 0, kNaN, 10)};
  EXPECT_EQ(ids(audio_clips_in_layer(clips, 0, "b")), " a c n ");  // the empty id starts at 500
  EXPECT_EQ(ids(audio_clips_in_layer(clips, 0, "")), "a b c n ");
  EXPECT_EQ(ids(audio_clips_in_layer(clips, 1, "")), "x ");
  EXPECT_EQ(ids(audio_clips_in_layer(clips, 7, "")), "");
}

TEST(AudioLayers, RangeIsFreeWhenItOnlyTouchesClips) {
  std::vector<AudioClip> clips = {clip("a", 0, 1000, 1000), clip("b", 1, 0, 5000)};
  const struct {
    double start, end;
    bool free;
  } cases[] = {{0, 1000, true},     {2000, 2500, true}, {500, 1500, false}, {1999, 2500, false},
               {1200, 1800, false}, {kNaN, 1500, false}, {0, kNaN, false}};
  for (auto c : cases) {
    EXPECT_EQ(audio_layer_is_free(clips, 0, c.start, c.end, ""), c.free) << c.start << "-" << c.end;
  }
  EXPECT_TRUE(audio_layer_is_free(clips, 0, 500, 1500, "a"));
  EXPECT_TRUE(audio_layer_is_free(clips, 9, kNaN, kNaN, ""));
}

TEST(AudioLayers, FreeRangeIsBoundedByTheNeighboursOnTheLayer) {
  std::vector<AudioClip> clips = {clip("far", 0, 0, 500),     clip("near", 0, 200, 1000),
                                  clip("me", 0, 2000, 1000),  clip("next", 0, 4000, 100),
                                  clip("last", 0, 3500, 2000), clip("other", 1, 1900, 50)};
  auto range = audio_clip_free_range(clips, "me");
  EXPECT_EQ(range.before, 1200);
  EXPECT_EQ(range.after, 3500);
  auto first = audio_clip_free_range(clips, "far");
  EXPECT_EQ(first.before, std::nullopt);
  EXPECT_EQ(first.after, 200);
  auto alone = audio_clip_free_range(clips, "other");
  EXPECT_FALSE(alone.before || alone.after);
  EXPECT_FALSE(audio_clip_free_range(clips, "nobody").before);
}

TEST(AudioLayers, NearestSlotPicksTheClosestGap) {
  // Layer 0 holds 0-1200 and 3000-4000.
  std::vector<AudioClip> clips = {clip("a", 0, 0, 1200), clip("b", 0, 3000, 1000)};
  const struct {
    double length, wanted;
    std::optional<double> slot;
  } cases[] = {
      {1000, 500, 1200},    // the gap 1200-3000 clamps it to 1200; the open room is farther
      {1000, 2500, 2000},   // latest start in the gap
      {1000, 3600, 4000},   // the open room is nearer
      {2000, 1300, 4000},   // too long for the gap
      {1800, 1500, 1200},   // exactly fills the gap
      {1000, -50, 1200},    // a negative wanted start counts as 0
      {500, 3500, 4000},    // the open room is 500 ms away, the gap's latest start 1000
      {kInf, 0, std::nullopt},
      {kNaN, 0, std::nullopt},
  };
  for (auto c : cases) {
    EXPECT_EQ(nearest_free_audio_slot(clips, 0, c.length, c.wanted, ""), c.slot)
        << c.length << " at " << c.wanted;
  }
  EXPECT_EQ(nearest_free_audio_slot(clips, 3, 1000, 700, ""), 700);  // an empty layer
}

TEST(AudioLayers, EquallyNearGapsGoToTheEarlierOne) {
  // Gaps 0-1000 and 2000-3000: a 1000 ms clip wanted at 1000 fits at 0 or at
  // 2000, both 1000 ms away.
  std::vector<AudioClip> clips = {clip("a", 0, 1000, 1000), clip("b", 0, 3000, 5000)};
  EXPECT_EQ(nearest_free_audio_slot(clips, 0, 1000, 1000, ""), 0);
}

TEST(AudioLayers, PlaceUsesTheWantedStartOrTheNearestSlot) {
  std::vector<AudioClip> clips = {clip("a", 0, 0, 1200), clip("b", 0, 3000, 1000),
                                  clip("m", 1, 9000, 1000)};
  EXPECT_TRUE(place_audio_clip(clips, "m", 0, 500));
  EXPECT_EQ(layout(clips), "a@0:0-1200 b@0:3000-4000 m@0:1200-2200");
  EXPECT_TRUE(place_audio_clip(clips, "m", 0, 1500));  // its own place does not block it
  EXPECT_EQ(clips[2].outputStartMs, 1500);
  EXPECT_TRUE(place_audio_clip(clips, "m", 4, -10));
  EXPECT_EQ(layout(clips), "a@0:0-1200 b@0:3000-4000 m@4:0-1000");
  EXPECT_FALSE(place_audio_clip(clips, "nobody", 0, 0));

  clips.push_back(AudioClip{.id = "endless", .sourceEndMs = kInf, .layer = 2});
  EXPECT_FALSE(place_audio_clip(clips, "endless", 0, 100));
  EXPECT_EQ(clips.back().layer, 2u);
  EXPECT_EQ(clips.back().outputStartMs, 0);
}

TEST(AudioLayers, CompactClosesGapsInTheNumbering) {
  const struct {
    std::vector<std::uint32_t> before, after;
  } cases[] = {{{3, 3, 7}, {0, 0, 1}}, {{0, 2, 5}, {0, 1, 2}}, {{5, 0, 5, 4294967295u}, {1, 0, 1, 2}}, {{}, {}}};
  for (const auto& c : cases) {
    std::vector<AudioClip> clips;
    for (auto layer : c.before) clips.push_back(clip("c", layer, 0, 10));
    compact_audio_clip_layers(clips);
    std::vector<std::uint32_t> layers;
    for (const auto& cl : clips) layers.push_back(cl.layer);
    EXPECT_EQ(layers, c.after);
  }
}

TEST(AudioLayers, ShiftMovesWithinTheLayersInUseAndRenumbers) {
  auto three_layers = [] {
    return std::vector<AudioClip>{clip("a", 0, 0, 1000), clip("b", 1, 0, 1000), clip("c", 2, 0, 1000),
                                  clip("d", 2, 5000, 1000)};
  };
  auto clips = three_layers();
  EXPECT_EQ(shift_audio_clip_layer(clips, "b", -5), 0u);  // onto layer 0, after a
  EXPECT_EQ(layout(clips), "a@0:0-1000 b@0:1000-2000 c@1:0-1000 d@1:5000-6000");

  clips = three_layers();
  EXPECT_EQ(shift_audio_clip_layer(clips, "c", 5), 3u);  // layer 2 keeps d
  EXPECT_EQ(layout(clips), "a@0:0-1000 b@1:0-1000 c@3:0-1000 d@2:5000-6000");

  clips = three_layers();
  clips.pop_back();
  EXPECT_EQ(shift_audio_clip_layer(clips, "c", 5), 2u);  // it was alone on layer 2
  EXPECT_EQ(layout(clips), "a@0:0-1000 b@1:0-1000 c@2:0-1000");

  clips = three_layers();
  EXPECT_EQ(shift_audio_clip_layer(clips, "nobody", 1), std::nullopt);
  std::vector<AudioClip> none;
  EXPECT_EQ(shift_audio_clip_layer(none, "a", 1), std::nullopt);
}

TEST(SplitAudioClip, LeavesMoreThan50MsOnEachSide) {
  const struct {
    double t;
    bool splits;
  } cases[] = {{50, false}, {51, true}, {949, true}, {950, false}, {500, true}, {kNaN, false}};
  for (auto c : cases) {
    AudioClip one = clip("a", 0, 0, 1000);
    const std::string before = compact(serialize_audio_clip(one));
    auto second = split_audio_clip_at(one, c.t);
    EXPECT_EQ(second.has_value(), c.splits) << c.t;
    if (!second) {
      EXPECT_EQ(compact(serialize_audio_clip(one)), before);
    }
  }
}

TEST(SplitAudioClip, PartsMeetInSourceTime) {
  core::ScopedIdSource id_source(core::sequential_id_source());
  AudioClip one{.id = "a", .track = AudioTrackKind::SystemAudio, .outputStartMs = 1000,
                .sourceStartMs = 2000, .sourceEndMs = 6000, .speed = 2, .volume = 0.5,
                .muted = true, .layer = 3, .krBoostDb = 6.0};
  auto second = split_audio_clip_at(one, 2000);
  ASSERT_TRUE(second);
  EXPECT_EQ(compact(serialize_audio_clip(one)),
            canonical(R"({"id": "a", "track": "systemAudio", "outputStartMs": 1000.0,
                "sourceStartMs": 2000.0, "sourceEndMs": 4000.0, "speed": 2.0, "volume": 0.5,
                "muted": true, "layer": 3, "krBoostDb": 6.0})"));
  EXPECT_EQ(compact(serialize_audio_clip(*second)),
            canonical(R"({"id": "0123456789", "track": "systemAudio", "outputStartMs": 2000.0,
                "sourceStartMs": 4000.0, "sourceEndMs": 6000.0, "speed": 2.0, "volume": 0.5,
                "muted": true, "layer": 3, "krBoostDb": 6.0})"));
}

TEST(SplitAudioClip, ASpeedBelowTheFloorPlaysAt001) {
  // Speed 0 must not give an endless clip: 10 ms of source last 1000 ms.
  AudioClip slow = clip("s", 0, 0, 10);
  slow.speed = 0;
  EXPECT_EQ(audio_clip_output_end(slow), 1000);
  auto second = split_audio_clip_at(slow, 500);
  ASSERT_TRUE(second);
  EXPECT_EQ(slow.sourceEndMs, 5);
  EXPECT_EQ(second->sourceStartMs, 5);
}

TEST(SplitAudioClip, InsertsTheSecondPartAfterTheFirstOnAFreeLayerWhenAsked) {
  auto list = [] {
    return std::vector<AudioClip>{clip("a", 0, 0, 1000), clip("busy", 1, 800, 100), clip("c", 2, 0, 10)};
  };
  const struct {
    bool to_free_layer;
    std::uint32_t layer;
  } cases[] = {{false, 0}, {true, 2}};  // layer 1 is busy at 800-900
  for (auto c : cases) {
    auto clips = list();
    auto id = split_audio_clip(clips, "a", 600, c.to_free_layer);
    ASSERT_TRUE(id);
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[1].id, *id);
    EXPECT_EQ(clips[1].layer, c.layer);
    EXPECT_EQ(clips[0].sourceEndMs, 600);
  }
  auto clips = list();
  EXPECT_FALSE(split_audio_clip(clips, "a", 980, true));
  EXPECT_FALSE(split_audio_clip(clips, "nobody", 500, true));
  EXPECT_EQ(clips.size(), 3u);
}

}  // namespace
}  // namespace kr::project
