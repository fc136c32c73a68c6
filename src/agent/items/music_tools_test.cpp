#include "agent/items/music_tools.hpp"

#include <string>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::ItemRow;
using testing::Json;
using testing::list_of;
using testing::parse;
using testing::video_slice;

// A ten-second video.
ToolContext ten_seconds() {
  return testing::context_on(testing::project_with_slices({video_slice("a", 0, 10000)}));
}

// The ten seconds with music at `volume` and no stored parts.
ToolContext with_music(double volume) {
  ToolContext context = ten_seconds();
  project::AudioConfig& audio = context.project.config.audio;
  audio.backgroundAudioFileName = "Calm/piano.mp3";
  audio.backgroundAudioVolume = volume;
  audio.muteBackgroundAudio = true;
  return context;
}
ToolContext music_quiet() { return with_music(0.1); }
ToolContext music_loud() { return with_music(0.5); }

// Music with two stored parts, one of them with its own track.
ToolContext music_with_parts() {
  ToolContext context = with_music(0.5);
  project::MusicClip first;
  first.id = "p1";
  first.durationMs = 4000;
  first.fileName = "own.mp3";
  first.volume = 0.7;
  project::MusicClip second;
  second.id = "p2";
  second.outputStartMs = 4000;
  second.durationMs = 6000;
  second.fadeInMs = 300;
  project::write_scene_music_clips(context.project.scenes.front(), {{first, second}});
  return context;
}

// The three music settings, then the parts.
std::string music_of(const ToolContext& context) {
  const Json audio = project_to_value(context.project)["config"]["audio"];
  return testing::value_text(audio["backgroundAudioFileName"]) + " " +
         testing::value_text(audio["backgroundAudioVolume"]) + " " +
         testing::value_text(audio["muteBackgroundAudio"]) + " / " +
         list_of(context, "/scenes/0/krMusicClips",
                 {"id", "outputStartMs", "durationMs", "fadeInMs", "fileName", "volume"});
}

#define KR_MUSIC_LISTS {"/config/audio", "/scenes/0/krMusicClips"}

TEST(SetMusic, SetsTheTrackVolumeAndMute) {
  const ItemRow rows[] = {
      // A null track removes the music and reads nothing else.
      {music_with_parts, R"({"track": null, "volume": "loud"})", "null 0.5 true / absent",
       R"({"ok":true} Removed the music)"},
      {ten_seconds, R"({"track": null})", "", R"({"ok":true} Removed the music)"},
      {ten_seconds, R"({})", "", "give a track, volume or muted"},
      {ten_seconds, R"([1, 2])", "", "give a track, volume or muted"},
      {ten_seconds, R"({"muted": "yes", "track": 3})", "", "give a track, volume or muted"},
      {music_loud, R"({"volume": 2})", "Calm/piano.mp3 1 true / absent",
       R"({"ok":true} music volume 100%)"},
      {music_loud, R"({"volume": -1})", "Calm/piano.mp3 0 true / absent",
       R"({"ok":true} music volume 0%)"},
      {music_loud, R"({"volume": 0.25, "muted": false})", "Calm/piano.mp3 0.25 false / absent",
       R"({"ok":true} music volume 25%, music on)"},
      // A new track unmutes and raises quiet music unless a volume key is given.
      {music_quiet, R"({"track": "Upbeat/run.m4a"})", "Upbeat/run.m4a 0.3 false / absent",
       R"({"ok":true} Music: run.m4a)"},
      {music_quiet, R"({"track": "Upbeat/run.m4a", "volume": null})",
       "Upbeat/run.m4a 0.1 false / absent", R"({"ok":true} Music: run.m4a)"},
      {ten_seconds, R"({"track": "Upbeat/", "muted": true})", "Upbeat/ 0.3 true / absent",
       R"({"ok":true} Music: , music muted)"},
      // The stored parts keep their ranges, fades and volumes but lose their own tracks.
      {music_with_parts, R"({"track": "new.mp3"})",
       "new.mp3 0.5 false / p1 0 4000 1000 - 0.7 | p2 4000 6000 300 - -",
       R"({"ok":true} Music: new.mp3)"},
      // A failing volume leaves the track unset.
      {music_quiet, R"({"track": "new.mp3", "volume": "half"})", "", "`volume` must be a number"},
  };
  testing::run_item_rows("set_music", rows, music_of, KR_MUSIC_LISTS);
}

TEST(SetMusic, ATrackIsANameNeverAPath) {
  constexpr const char* kRefused =
      "`track` must be a name from get_options music or a file in the project";
  for (const char* track : {"../a.mp3", "/home/me/a.mp3", "~/a.mp3", "a/../../b.mp3", "a\\\\b.mp3",
                            "..", "a/.."}) {
    const ItemRow rows[] = {
        {music_with_parts, std::string(R"({"track": ")") + track + R"("})", "", kRefused},
    };
    testing::run_item_rows("set_music", rows, music_of, KR_MUSIC_LISTS);
    const ItemRow add_rows[] = {
        {music_with_parts,
         std::string(R"({"start_ms": 0, "end_ms": 5000, "track": ")") + track + R"("})", "",
         kRefused},
    };
    testing::run_item_rows("add_music", add_rows, music_of, KR_MUSIC_LISTS);
    const ItemRow update_rows[] = {
        {music_with_parts, std::string(R"({"id": "p2", "track": ")") + track + R"("})", "",
         kRefused},
    };
    testing::run_item_rows("update_audio", update_rows, music_of, KR_MUSIC_LISTS);
  }
  EXPECT_TRUE(check_music_track_name("Calm/..piano.mp3"));
  EXPECT_TRUE(check_music_track_name("my..song.mp3"));
  EXPECT_FALSE(check_music_track_name(std::string("a\0b.mp3", 7)));
}

TEST(AddMusic, AddsAPartOverAClampedRange) {
  const ItemRow rows[] = {
      {music_loud, R"({"end_ms": 5000})", "", "`start_ms` must be a number"},
      {music_loud, R"({"start_ms": 0, "end_ms": "5000"})", "", "`end_ms` must be a number"},
      {music_loud, R"({"start_ms": 9900, "end_ms": 20000})", "",
       "the range is too short for music"},
      {music_loud, R"({"start_ms": 6000, "end_ms": 5000})", "",
       "the range is too short for music"},
      // The implicit whole-video part is written out beside the new one.
      {music_loud, R"({"start_ms": 5000, "end_ms": 20000})",
       "Calm/piano.mp3 0.5 true / music 0 10000 1000 - - | 0123456789 5000 5000 1000 - -",
       R"({"id":"0123456789"} Music 0:05.0 – 0:10.0)"},
      {music_with_parts, R"({"start_ms": -100, "end_ms": 2500, "track": "x.mp3"})",
       "Calm/piano.mp3 0.5 true / p1 0 4000 1000 own.mp3 0.7 | p2 4000 6000 300 - - | "
       "0123456789 0 2500 1000 x.mp3 -",
       R"({"id":"0123456789"} Music 0:00.0 – 0:02.5)"},
      {ten_seconds, R"({"start_ms": 0, "end_ms": 5000})", "",
       "there is no music yet: give a track (get_options music)"},
      {ten_seconds, R"({"start_ms": 0, "end_ms": 5000, "track": 7})", "",
       "there is no music yet: give a track (get_options music)"},
      // Without music the track becomes the project's and the part plays it.
      {ten_seconds, R"({"start_ms": 1000, "end_ms": 3000, "track": "x.mp3"})",
       "x.mp3 0.3 false / 0123456789 1000 2000 1000 - -",
       R"({"id":"0123456789"} Music 0:01.0 – 0:03.0)"},
  };
  testing::run_item_rows("add_music", rows, music_of, KR_MUSIC_LISTS);
}

}  // namespace
}  // namespace kr::agent
