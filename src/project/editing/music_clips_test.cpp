#include "project/editing/music_clips.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

MusicClip music(std::string id, double start, double duration, double fade_in = 1000,
                double fade_out = 1000) {
  return MusicClip{.id = std::move(id), .outputStartMs = start, .durationMs = duration,
                   .fadeInMs = fade_in, .fadeOutMs = fade_out};
}

TEST(SplitMusicClip, AcceptsTimesAtLeast200MsInside) {
  const struct {
    double t;
    bool splits;
  } cases[] = {{1200, true}, {5800, true}, {1199.9, false}, {5800.1, false}, {3000, true}, {kNaN, false}};
  for (auto c : cases) {
    MusicClip clip = music("m", 1000, 5000);
    const std::string before = compact(serialize_music_clip(clip));
    auto second = split_music_clip(clip, c.t);
    EXPECT_EQ(second.has_value(), c.splits) << c.t;
    if (!second) {
      EXPECT_EQ(compact(serialize_music_clip(clip)), before);
    }
  }
}

TEST(SplitMusicClip, PartsFadeAtTheCutAndReadOnInTheFile) {
  core::ScopedIdSource ids(core::sequential_id_source());
  MusicClip clip{.id = "m", .outputStartMs = 1000, .durationMs = 5000, .fileOffsetMs = 250,
                 .layer = 2, .fadeInMs = 300, .fadeOutMs = 700, .fileName = "song.mp3",
                 .volume = 0.4, .muted = true};
  auto second = split_music_clip(clip, 3000);
  ASSERT_TRUE(second);
  EXPECT_EQ(compact(serialize_music_clip(clip)),
            canonical(R"({"id": "m", "outputStartMs": 1000.0, "durationMs": 2000.0,
                "fileOffsetMs": 250.0, "layer": 2, "fadeInMs": 300.0, "fadeOutMs": 1000.0,
                "fileName": "song.mp3", "volume": 0.4, "muted": true})"));
  EXPECT_EQ(compact(serialize_music_clip(*second)),
            canonical(R"({"id": "0123456789", "outputStartMs": 3000.0, "durationMs": 3000.0,
                "fileOffsetMs": 2250.0, "layer": 2, "fadeInMs": 1000.0, "fadeOutMs": 700.0,
                "fileName": "song.mp3", "volume": 0.4, "muted": true})"));
}

TEST(MusicClipFades, AdjoiningSidesDoNotFade) {
  const struct {
    double gap;
    bool adjoin;
  } cases[] = {{3, true}, {-4.9, true}, {0, true}, {5, false}, {10, false}};
  for (auto c : cases) {
    std::vector<MusicClip> clips = {music("a", 0, 5000, 300, 400), music("b", 5000 + c.gap, 4000, 500, 600)};
    auto fades = music_clip_fades(clips);
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades[0].in, 300);
    EXPECT_EQ(fades[0].out, c.adjoin ? 0 : 400) << c.gap;
    EXPECT_EQ(fades[1].in, c.adjoin ? 0 : 500) << c.gap;
    EXPECT_EQ(fades[1].out, 600);
  }
}

TEST(MusicClipFades, AClipWithTheSameIdOrOnAnotherLayer) {
  // Another layer still adjoins; a clip never adjoins one with its own id.
  std::vector<MusicClip> clips = {music("a", 0, 1000), music("b", 1000, 1000), music("a", 2000, 3000)};
  clips[1].layer = 4;
  auto fades = music_clip_fades(clips);
  EXPECT_EQ(fades[0].out, 0);
  EXPECT_EQ(fades[1].in, 0);
  EXPECT_EQ(fades[1].out, 0);
  EXPECT_EQ(fades[2].in, 0);
  EXPECT_EQ(fades[0].in, 1000);  // the other "a" ends at 5000, not near 0
}

TEST(MusicClipFades, LongFadesShrinkToFillTheClip) {
  const struct {
    double duration, in, out, want_in, want_out;
  } cases[] = {{1000, 800, 700, 533.333, 466.667},
               {1000, 400, 600, 400, 600},
               {1000, -50, 2000, 0, 1000},
               {1000, kNaN, 300, 0, 300},
               {0, 0, 0, 0, 0}};
  for (auto c : cases) {
    auto fades = music_clip_fades({music("m", 0, c.duration, c.in, c.out)});
    EXPECT_NEAR(fades[0].in, c.want_in, 0.001) << c.in;
    EXPECT_NEAR(fades[0].out, c.want_out, 0.001) << c.out;
  }
}

TEST(MusicClipFadeGain, RampsInAndOut) {
  MusicClip clip = music("m", 1000, 4000);
  const struct {
    double in, out, t, gain;
  } cases[] = {
      {0, 0, 0, 1},        {0, 0, 3000, 1},   {0, -5, 9000, 1},      // no fades
      {1000, 0, 1500, 0.5}, {1000, 0, 500, 0}, {1000, 0, 2500, 1},   // fade-in
      {0, 2000, 4000, 0.5}, {0, 2000, 6000, 0},                      // fade-out
      {3000, 3000, 2500, 0.5},  // the lower of both ramps: in 0.5, out 0.833
      {1000, 1000, kNaN, 0},    // never NaN
  };
  for (auto c : cases) {
    EXPECT_DOUBLE_EQ(music_clip_fade_gain(clip, c.in, c.out, c.t), c.gain)
        << c.in << " " << c.out << " at " << c.t;
  }
}

}  // namespace
}  // namespace kr::project
