#include "audio/audio_player.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "audio/audio_decoders.hpp"
#include "audio/audio_test_support.hpp"

namespace kr::audio {
namespace {

using namespace testing;

DecodedAudio samples_of(std::size_t count, std::uint16_t channels, std::uint32_t rate = kPlaybackRate) {
  return DecodedAudio{std::make_shared<const std::vector<float>>(count, 0.0f), rate, channels};
}

TEST(AudioPlayerSync, BuildsClipsOfTheRequestedKindsAndTheDuration) {
  kr::test::TempFolder folder;
  ProjectFixture fixture{project_of(10'000), {}, folder.path(), {}, {}};
  fixture.project.config.audio.microphoneAudioPreset = "voice";
  EditorAudio audio;

  // No audio files: nothing requested, no clips.
  audio_sync_with_project(audio, fixture.view());
  EXPECT_TRUE(audio.player->state.clips.empty());
  EXPECT_DOUBLE_EQ(audio.player->state.duration_ms, 10'000);

  fixture.microphone_files = {folder / "mic.m4a"};
  EXPECT_EQ(requested_track_kinds(fixture.view()), std::vector{AudioTrackKind::Microphone});
  audio_sync_with_project(audio, fixture.view());
  ASSERT_EQ(audio.player->state.clips.size(), 1u);
  EXPECT_EQ(audio.player->state.clips[0].track, AudioTrackKind::Microphone);

  fixture.system_audio_files = {folder / "sys.m4a"};
  EXPECT_EQ(requested_track_kinds(fixture.view()),
            (std::vector{AudioTrackKind::Microphone, AudioTrackKind::SystemAudio}));

  // No segments: duration 0.
  fixture.project.scenes[0].slices.clear();
  audio_sync_with_project(audio, fixture.view());
  EXPECT_DOUBLE_EQ(audio.player->state.duration_ms, 0);
  // Sync leaves the playhead and the tracks alone.
  EXPECT_EQ(audio.player->state.position_frames, 0u);
  EXPECT_TRUE(audio.player->state.tracks.empty());
}

TEST(AudioPlayerSync, MusicPlacementsTakeTheirFileAndGain) {
  kr::test::TempFolder folder;
  ProjectFixture fixture{project_of(60'000), {}, folder.path(), {}, {}};
  auto& audio_config = fixture.project.config.audio;
  audio_config.backgroundAudioFileName = "bed.mp3";
  audio_config.backgroundAudioVolume = 0.5;
  auto own = music_clip("own", 0, 10'000, "song.mp3");
  own.volume = 0.3;
  auto muted = music_clip("muted", 20'000, 10'000);
  muted.muted = true;
  project::write_scene_music_clips(fixture.project.scenes[0],
                                   std::vector{own, music_clip("plain", 10'000, 10'000), muted});
  EditorAudio audio;
  audio_sync_with_project(audio, fixture.view());
  const auto& music = audio.player->state.music;
  ASSERT_EQ(music.size(), 3u);
  EXPECT_EQ(music[0].file_name, "song.mp3");
  EXPECT_FLOAT_EQ(music[0].gain, 0.3f);
  EXPECT_EQ(music[1].file_name, "bed.mp3");
  EXPECT_FLOAT_EQ(music[1].gain, 0.5f);
  EXPECT_FLOAT_EQ(music[2].gain, 0.0f);
  // The adjoining sides do not fade.
  EXPECT_DOUBLE_EQ(music[0].fade_out_ms, 0);
  EXPECT_DOUBLE_EQ(music[1].fade_in_ms, 0);
  EXPECT_DOUBLE_EQ(music[0].fade_in_ms, 1000);

  audio_config.muteBackgroundAudio = true;
  audio_sync_with_project(audio, fixture.view());
  EXPECT_FLOAT_EQ(audio.player->state.music[0].gain, 0.0f);

  // Without a background file the project has no music at all.
  audio_config.backgroundAudioFileName.reset();
  audio_sync_with_project(audio, fixture.view());
  EXPECT_TRUE(audio.player->state.music.empty());
}

TEST(AudioPlayerSync, VoiceOversCarryTheirCacheKeys) {
  kr::test::TempFolder folder;
  ProjectFixture fixture{project_of(60'000), {}, folder.path(), {}, {}};
  fixture.project.scenes[0].voiceOvers = {take("a", "a.wav", 1000, 2000), take("b", "b.wav", 5000, 2000, 30)};
  EditorAudio audio;
  audio_sync_with_project(audio, fixture.view());
  const auto& takes = audio.player->state.voice_overs;
  ASSERT_EQ(takes.size(), 2u);
  EXPECT_EQ(takes[0].key, "a.wav");
  EXPECT_EQ(takes[1].key, "b.wav@24.0dB");
  EXPECT_DOUBLE_EQ(takes[1].placement.output_start_ms, 5000);
}

TEST(AudioPlayer, DurationLookupFindsAnyCopyOfTheFile) {
  AudioPlayer player;
  EXPECT_EQ(audio_clip_duration_ms(player, "take.wav"), std::nullopt);
  player.voice_over_cache["take.wav@6.0dB"] = samples_of(96'000, 2);
  player.voice_over_cache["take.wav2"] = samples_of(10, 2);
  player.voice_over_cache["mono.wav"] = samples_of(4800, 0);
  EXPECT_EQ(audio_clip_duration_ms(player, "take.wav"), 1000.0);
  EXPECT_EQ(audio_clip_duration_ms(player, "take"), std::nullopt);
  EXPECT_EQ(audio_clip_duration_ms(player, "mono.wav"), 100.0);  // channel count 0: samples are frames
}

TEST(AudioPlayer, PlayStartsOverWithinAMillisecondOfTheEnd) {
  SharedAudioPlayer player;
  EXPECT_DOUBLE_EQ(player_play(player, 9'999.5, 10'000), 0);
  EXPECT_TRUE(player.state.playing);
  EXPECT_EQ(player.state.position_frames, 0u);
  EXPECT_DOUBLE_EQ(player_play(player, 9'998, 10'000), 9'998);
  EXPECT_DOUBLE_EQ(player.state.position_ms(), 9'998);
  EXPECT_FALSE(player.state.play_anchor);
  player_pause(player);
  EXPECT_FALSE(player.state.playing);
  player_seek(player, 1'234.5, true);
  EXPECT_DOUBLE_EQ(player.state.position_ms(), 1'234.5);
  EXPECT_TRUE(player.state.playing);
  EXPECT_EQ(playback_ms_frames(-3), 0u);
  EXPECT_EQ(playback_ms_frames(std::nan("")), 0u);
}

TEST(AudioPlayer, TheEditorPlayheadFollowsThePlayerWhileItSounds) {
  EditorAudio audio;
  const PlayerClock::time_point now{std::chrono::seconds(50)};
  // Without a stream the editor's own clock moves the playhead.
  auto step = follow_player_playhead(audio, 100, 16, 10'000, now);
  EXPECT_DOUBLE_EQ(step.playhead_ms, 116);
  EXPECT_TRUE(step.playing);

  audio.stream = std::make_unique<platform::AudioStream>();
  {
    auto& player = audio.player->state;
    player.voice_over_cache["a.wav"] = samples_of(2, 2);
    player.playing = true;
    player.seek(520);
    player.play_anchor = now - std::chrono::milliseconds(10);
    player.anchor_position_ms = 500;
  }
  step = follow_player_playhead(audio, 100, 16, 10'000, now);
  EXPECT_DOUBLE_EQ(step.playhead_ms, 510);  // the anchor's position and the time since
  audio.player->state.play_anchor = now - std::chrono::milliseconds(40);
  EXPECT_DOUBLE_EQ(follow_player_playhead(audio, 100, 16, 10'000, now).playhead_ms, 520);  // never beyond

  // The mixer stopped at the end: the editor stops.
  audio.player->state.playing = false;
  EXPECT_FALSE(follow_player_playhead(audio, 100, 16, 10'000, now).playing);

  // Reaching the end stops both.
  audio.player->state.playing = true;
  audio.player->state.seek(10'000);
  audio.player->state.play_anchor.reset();
  step = follow_player_playhead(audio, 9'990, 16, 10'000, now);
  EXPECT_DOUBLE_EQ(step.playhead_ms, 10'000);
  EXPECT_FALSE(step.playing);
  EXPECT_FALSE(audio.player->state.playing);
}

}  // namespace
}  // namespace kr::audio
