#include "agent/tools/audio_overview.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"
#include "project/document/document_test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::compact;
using testing::Json;
using testing::two_piece_context;

Json section_of(const ToolContext& context) {
  return audio_overview_json(context, first_scene_segments(context.project));
}

project::VoiceOver take(std::string id, double anchor, double length, Json source) {
  project::VoiceOver v = project::testing::voice_over_take(std::move(id), anchor, length);
  v.source = std::move(source);
  return v;
}

TEST(AudioOverview, AudioThatFollowsTheVideo) {
  ToolContext context = two_piece_context();
  context.recorded_tracks = {project::AudioTrackKind::Microphone,
                             project::AudioTrackKind::SystemAudio};
  EXPECT_EQ(compact(section_of(context)),
            R"({"recordedTracks":["microphone","systemAudio"],"detached":false,"audioClips":[],)"
            R"("music":{"track":null,"volume":0.05,"muted":false,"parts":[]},"voiceOvers":[]})");
  context.recorded_tracks.clear();
  EXPECT_EQ(compact(section_of(context)["recordedTracks"]), "[]");
}

TEST(AudioOverview, DetachedClipsAsStored) {
  ToolContext context = two_piece_context();
  project::Scene& scene = context.project.scenes.front();
  project::write_scene_audio_clips(scene, std::vector<project::AudioClip>{});
  EXPECT_EQ(compact(section_of(context)["detached"]), "true");
  EXPECT_EQ(compact(section_of(context)["audioClips"]), "[]");

  project::write_scene_audio_clips(
      scene, std::vector<project::AudioClip>{
                 {.id = "a1", .outputStartMs = 1234.56, .sourceStartMs = 0, .sourceEndMs = 1000,
                  .speed = 2, .volume = 0.5, .krBoostDb = 6},
                 {.id = "a2", .track = project::AudioTrackKind::SystemAudio,
                  .outputStartMs = 0.05, .sourceEndMs = 1000, .speed = 0, .muted = true},
                 {.id = "a3", .outputStartMs = 50000, .sourceStartMs = 500, .sourceEndMs = 100}});
  context.scene_lists.reset();  // changed here, not through the router
  const Json clips = section_of(context)["audioClips"];
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(compact(clips[0]),
            R"({"id":"a1","track":"microphone","startMs":1234.6,"endMs":1734.6,"volume":0.5,)"
            R"("muted":false,"speed":2.0,"boostDb":6.0})");
  EXPECT_EQ(compact(clips[1]),
            R"({"id":"a2","track":"systemAudio","startMs":0.1,"endMs":null,"volume":1.0,)"
            R"("muted":true,"speed":0.0,"boostDb":null})");
  EXPECT_EQ(compact(clips[2]["endMs"]), "50000.0");  // past the video, not left out
}

TEST(AudioOverview, MusicImplicitStoredAndNone) {
  ToolContext context = two_piece_context();
  project::Scene& scene = context.project.scenes.front();
  project::AudioConfig& audio = context.project.config.audio;
  audio.backgroundAudioFileName = "Calm.mp3";
  audio.backgroundAudioVolume = 0.4;
  EXPECT_EQ(compact(section_of(context)["music"]),
            R"({"track":"Calm.mp3","volume":0.4,"muted":false,"parts":[{"id":"music",)"
            R"("startMs":0.0,"endMs":9500.0,"track":null,"volume":null,"muted":false,)"
            R"("fadeInMs":1000.0,"fadeOutMs":1000.0}]})");

  project::write_scene_music_clips(
      scene, std::vector<project::MusicClip>{{.id = "p1", .outputStartMs = 100,
                                              .durationMs = 2000.04, .fadeOutMs = 0,
                                              .fileName = "Other.mp3", .volume = 0.7,
                                              .muted = true}});
  EXPECT_EQ(compact(section_of(context)["music"]["parts"]),
            R"([{"id":"p1","startMs":100.0,"endMs":2100.0,"track":"Other.mp3","volume":0.7,)"
            R"("muted":true,"fadeInMs":1000.0,"fadeOutMs":0.0}])");

  audio.backgroundAudioFileName.reset();
  audio.muteBackgroundAudio = true;
  EXPECT_EQ(compact(section_of(context)["music"]),
            R"({"track":null,"volume":0.4,"muted":true,"parts":[]})");
}

TEST(AudioOverview, VoiceOversThatPlayInStartOrder) {
  ToolContext context = two_piece_context();
  project::Scene& scene = context.project.scenes.front();
  scene.voiceOvers = {
      take("late", 9000, 3000, Json{{"type", "microphone"}}),
      take("read", 500, 1000.04,
           Json{{"type", "kokoro"}, {"text", "Hello there"}, {"voiceId", "af_heart"}}),
      take("cut", 1700, 1000, Json{{"type", "microphone"}}),
      take("bare", 2500, 500, Json{{"type", "kokoro"}, {"voiceId", "am_puck"}}),
  };
  scene.voiceOvers[0].krBoostDb = 30;
  scene.voiceOvers[0].isDisabled = true;
  const Json listed = section_of(context)["voiceOvers"];
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(compact(listed[0]),
            R"({"id":"read","startMs":500.0,"endMs":1500.0,"volume":1.0,"boostDb":0.0,)"
            R"("disabled":false,"aiVoice":"af_heart","text":"Hello there"})");
  EXPECT_EQ(compact(listed[1]["aiVoice"]) + compact(listed[1]["text"]), R"("am_puck"null)");
  EXPECT_EQ(compact(listed[2]),
            R"({"id":"late","startMs":8500.0,"endMs":9500.0,"volume":1.0,"boostDb":24.0,)"
            R"("disabled":true})");
}

}  // namespace
}  // namespace kr::agent
