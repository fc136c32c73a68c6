// The audio lanes' rules: lane labels and the last lane, the detached
// clips' labels, the takes' and music clips' entries and labels, their
// waveform peaks from the player's caches and when those are made again,
// the waveform bars and the fade-out ramp.

#include "app/timeline/audio_lane_rules.hpp"
#include "app/editor/editor_state.hpp"

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_test_support.hpp"
#include "project/document/document_test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::app {
namespace {

using project::AudioTrackKind;

using project::testing::voice_over_take;

project::MusicClip music(const char* id, double start, double length) {
  project::MusicClip m;
  m.id = id;
  m.outputStartMs = start;
  m.durationMs = length;
  m.fadeInMs = 2000;
  m.fadeOutMs = 2000;
  return m;
}

// A 60 s recording, uncut.
EditorState minute_editor() {
  session::EditSession session;
  session.package.project.scenes.push_back(project::new_recording_scene("Default", 0));
  const std::vector<project::Slice> slices{engine::testing::video_slice("a", 0, 60000)};
  session.package.project.scenes[0].slices = slices;
  session.segments = engine::timeline_segments(slices);
  session.package.project.config.audio.backgroundAudioFileName = "bed.mp3";
  session.package.project.config.audio.backgroundAudioVolume = 0.3;
  return EditorState(std::move(session));
}

project::Scene& scene_of(EditorState& editor) { return editor.session.package.project.scenes.front(); }

// `seconds` of stereo at 48 kHz whose level is `level` throughout.
media::DecodedAudio decoded(double seconds, float level) {
  auto samples = std::make_shared<std::vector<float>>(static_cast<std::size_t>(seconds * 48000) * 2, level);
  return {samples, 48000, 2};
}

std::vector<AudioLaneEntry> entries_of(EditorState& editor) {
  return audio_lane_entries(editor, engine::lane_items(editor.session.package.project, editor.session.segments));
}

TEST(AudioLaneRules, LaneLabelsAndTheLastLane) {
  EXPECT_EQ(lane_label(0, 1), "") << "a single lane has no label";
  EXPECT_EQ(lane_label(0, 3) + lane_label(1, 3) + lane_label(2, 3), "L1L2L3");
  EXPECT_EQ(shown_lane(5, 3), 2u);
  EXPECT_EQ(shown_lane(1, 3), 1u);
  EXPECT_EQ(shown_lane(4, 0), 0u);
}

TEST(AudioLaneRules, DetachedClipLabels) {
  struct Case {
    AudioTrackKind track;
    bool muted;
    double speed;
    const char* label;
  };
  const Case cases[] = {
      {AudioTrackKind::Microphone, false, 1, "Audio"},
      {AudioTrackKind::Microphone, true, 1.5, "Muted \u00b7 1.5\u00d7"},
      {AudioTrackKind::SystemAudio, false, 1.25, "System audio \u00b7 1.25\u00d7"},
      {AudioTrackKind::SystemAudio, false, 1.0000001, "System audio"},
      {AudioTrackKind::Microphone, false, 2, "Audio \u00b7 2\u00d7"},
  };
  for (const Case& c : cases) EXPECT_EQ(track_clip_label(c.track, c.muted, c.speed), c.label) << c.label;
}

TEST(AudioLaneRules, EntriesTheirLanesLabelsAndLengths) {
  EditorState editor = minute_editor();
  project::Scene& scene = scene_of(editor);
  scene.voiceOvers = {voice_over_take("t1", 1000, 2000), voice_over_take("t2", 5000, 2000),
                      voice_over_take("t3", 9000, 2000)};
  scene.voiceOvers[0].volume = 0.8;
  scene.voiceOvers[1].isDisabled = true;
  scene.voiceOvers[2].krBoostDb = 6;
  scene.voiceOvers[2].krLayer = 5;
  project::MusicClip own = music("m1", 0, 75000);
  own.volume = 0.5;
  project::MusicClip muted = music("m2", 10000, 5000);
  muted.muted = true;
  muted.layer = 1;
  project::write_scene_music_clips(scene, std::vector{own, muted});
  {
    std::lock_guard lock(editor.audio.player->mutex);
    editor.audio.player->state.voice_over_cache["t1.wav"] = decoded(2.5, 0.5f);
  }

  const std::vector<AudioLaneEntry> e = entries_of(editor);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(audio_lane_label(e[0]), "Voice-over \u00b7 80%");
  EXPECT_EQ(audio_lane_label(e[1]), "Voice-over \u00b7 muted");
  EXPECT_EQ(e[2].decoded_audio_key, "t3.wav@6.0dB");
  EXPECT_EQ(e[2].lane, 5u);
  EXPECT_EQ(e[0].lane_key, "vo:t1");
  // A decoded take spans its file; one not decoded its placed length.
  EXPECT_DOUBLE_EQ(e[0].source_length_ms, 2500);
  EXPECT_DOUBLE_EQ(e[1].source_length_ms, 2000);
  EXPECT_EQ(audio_lane_label(e[3]), "Music \u00b7 " + e[3].title + " \u00b7 50%");
  EXPECT_EQ(e[3].decoded_audio_key, "bed.mp3");
  EXPECT_DOUBLE_EQ(e[3].end_ms, 60000) << "music ends with the video";
  EXPECT_TRUE(std::isinf(e[3].source_length_ms));
  EXPECT_EQ(audio_lane_label(e[4]), "Music \u00b7 " + e[4].title + " \u00b7 muted");
  EXPECT_EQ(e[4].lane_key, "mu:m2");

  // A clip without a volume of its own shows the project's; muting all
  // background audio mutes every clip.
  project::MusicClip plain = music("m3", 0, 3000);
  project::write_scene_music_clips(scene, std::vector{plain});
  editor.session.package.project.config.audio.muteBackgroundAudio = false;
  EXPECT_EQ(audio_lane_label(entries_of(editor).back()), "Music \u00b7 " + e[3].title + " \u00b7 30%");
  editor.session.package.project.config.audio.muteBackgroundAudio = true;
  EXPECT_TRUE(entries_of(editor).back().muted);
}

TEST(AudioLaneRules, FadesAndTheFadeOutRampAtTheVideosEnd) {
  EditorState editor = minute_editor();
  // Two touching clips, the second running past the video's end.
  project::write_scene_music_clips(scene_of(editor), std::vector{music("a", 0, 30000), music("b", 30000, 40000)});
  const std::vector<AudioLaneEntry> e = entries_of(editor);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].fade_in_ms, 2000);
  EXPECT_EQ(e[0].fade_out_ms, 0) << "no fade where clips touch";
  EXPECT_EQ(e[1].fade_in_ms, 0);
  EXPECT_EQ(e[1].fade_out_ms, 2000);
  EXPECT_FALSE(shows_fade_out_ramp(e[1], 60000)) << "its end lies past the video's";
  EXPECT_TRUE(shows_fade_out_ramp(e[1], 69999));
  EXPECT_FALSE(shows_fade_out_ramp(e[0], 60000));
}

TEST(AudioLaneRules, PeaksComeFromTheEntrysOwnKeyAndGoWhenTheirSamplesChange) {
  EditorState editor = minute_editor();
  project::VoiceOver boosted = voice_over_take("t", 1000, 2000);
  boosted.krBoostDb = 6;
  scene_of(editor).voiceOvers = {boosted};
  project::write_scene_music_clips(scene_of(editor), std::vector{music("m", 0, 75000)});
  TimelineState& state = editor.timeline;
  {
    std::lock_guard lock(editor.audio.player->mutex);
    editor.audio.player->state.voice_over_cache["t.wav"] = decoded(2, 0.5f);
    editor.audio.player->state.music_cache["bed.mp3"] = decoded(30, 0.25f);
  }
  std::vector<AudioLaneEntry> e = entries_of(editor);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_FALSE(lane_item_peaks(state, editor, e[0])) << "only the unboosted take is decoded";
  const auto music_peaks = lane_item_peaks(state, editor, e[1]);
  ASSERT_TRUE(music_peaks);
  EXPECT_EQ(music_peaks->peaks->size(), kMusicPeakCount);
  EXPECT_DOUBLE_EQ(music_peaks->length_ms, 30000);

  {
    std::lock_guard lock(editor.audio.player->mutex);
    editor.audio.player->state.voice_over_cache["t.wav@6.0dB"] = decoded(2, 1.0f);
    editor.audio.player->state.music_cache["bed.mp3"] = decoded(30, 1.0f);
  }
  audio::SharedAudioPlayer& player = *editor.audio.player;
  EXPECT_FALSE(refresh_peak_maps(state, player, 0)) << "the revision has not moved";
  EXPECT_FLOAT_EQ(lane_item_peaks(state, editor, e[1])->peaks->front(), 0.25f) << "kept until the revision moves";
  EXPECT_TRUE(refresh_peak_maps(state, player, 7));
  EXPECT_TRUE(state.music_peaks.empty()) << "the music file was decoded again";
  EXPECT_FALSE(refresh_peak_maps(state, player, 7));
  const auto take_peaks = lane_item_peaks(state, editor, e[0]);
  ASSERT_TRUE(take_peaks);
  EXPECT_EQ(take_peaks->peaks->size(), kVoiceOverPeakCount);
  EXPECT_FLOAT_EQ(lane_item_peaks(state, editor, e[1])->peaks->front(), 1.0f);

  // Another file decoded: the revision moves, and the waveforms of samples
  // still held stay as they were made; a file that went takes its own along.
  const std::vector<float>* kept = lane_item_peaks(state, editor, e[1])->peaks;
  {
    std::lock_guard lock(player.mutex);
    player.state.music_cache["other.mp3"] = decoded(3, 0.5f);
    player.state.voice_over_cache.erase("t.wav@6.0dB");
  }
  EXPECT_TRUE(refresh_peak_maps(state, player, 8));
  EXPECT_EQ(state.music_peaks.size(), 1u);
  EXPECT_EQ(lane_item_peaks(state, editor, e[1])->peaks, kept);
  EXPECT_TRUE(state.voice_over_peaks.empty());
}

TEST(AudioLaneRules, WaveformBars) {
  EditorState editor = minute_editor();
  project::write_scene_music_clips(scene_of(editor), std::vector{music("m", 0, 75000)});
  AudioLaneEntry entry = entries_of(editor).front();
  entry.volume = 1;
  // A 30 s file whose first half is loud and second half quiet.
  std::vector<float> peaks(100, 1.0f);
  std::fill(peaks.begin() + 50, peaks.end(), 0.01f);
  const LanePeaks lane{&peaks, 30000};
  const float room = 13;
  // The file repeats: 5 s, 35 s and 65 s read the same loud bucket; past
  // the fade-in it is the full height, a 1 % peak is -40 dB: 20 %.
  EXPECT_FLOAT_EQ(lane_item_bar_half_height(entry, lane, 5000, room), room);
  EXPECT_FLOAT_EQ(lane_item_bar_half_height(entry, lane, 35000, room), room);
  EXPECT_FLOAT_EQ(lane_item_bar_half_height(entry, lane, 20000, room), 0.2f * room);
  EXPECT_FLOAT_EQ(lane_item_bar_half_height(entry, lane, 50000, room), 0.2f * room);
  // Half into the 2 s fade-in: half the peak, -6 dB.
  EXPECT_NEAR(lane_item_bar_half_height(entry, lane, 1000, room), (1 - 6.0206 / 50) * room, 1e-3);
  // A muted item is a flat line at 4 %.
  entry.muted = true;
  EXPECT_FLOAT_EQ(lane_item_bar_half_height(entry, lane, 5000, room), 0.04f * room);
}

}  // namespace
}  // namespace kr::app
