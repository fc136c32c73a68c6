#include "audio/audio_mixer.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/audio_output.hpp"
#include "audio/audio_decoders.hpp"

namespace kr::audio {
namespace {

const PlayerClock::time_point kNow{std::chrono::seconds(100)};

DecodedAudio decoded(std::vector<float> samples, std::uint32_t rate = kPlaybackRate,
                     std::uint16_t channels = kPlaybackChannels) {
  return DecodedAudio{std::make_shared<const std::vector<float>>(std::move(samples)), rate, channels};
}

// Stereo frames whose left sample is `k` x `scale` and right sample its
// negative, for k from 0.
DecodedAudio ramp(std::size_t frames, float scale) {
  std::vector<float> samples(2 * frames);
  for (std::size_t k = 0; k < frames; ++k) {
    samples[2 * k] = static_cast<float>(k) * scale;
    samples[2 * k + 1] = -static_cast<float>(k) * scale;
  }
  return decoded(std::move(samples));
}

DecodedAudio constant(std::size_t frames, float left, float right) {
  std::vector<float> samples(2 * frames);
  for (std::size_t k = 0; k < frames; ++k) {
    samples[2 * k] = left;
    samples[2 * k + 1] = right;
  }
  return decoded(std::move(samples));
}

engine::AudioClipPlacement clip_at(double start, double end, double boost = 0) {
  engine::AudioClipPlacement clip;
  clip.id = "c";
  clip.output_start_ms = start;
  clip.output_end_ms = end;
  clip.source_start_ms = 0;
  clip.source_end_ms = end - start;
  clip.boost_db = boost;
  return clip;
}

PlayerVoiceOver take_at(std::string file, double start, double end, double boost = 0) {
  PlayerVoiceOver take;
  take.placement.id = "v";
  take.placement.file_name = file;
  take.placement.output_start_ms = start;
  take.placement.output_end_ms = end;
  take.placement.boost_db = boost;
  take.key = voice_over_key(file, boost);
  return take;
}

MusicPlacement music_at(std::string file, double start, double duration, float gain = 1) {
  MusicPlacement music;
  music.clip.id = "m";
  music.clip.outputStartMs = start;
  music.clip.durationMs = duration;
  music.clip.fadeInMs = 0;
  music.clip.fadeOutMs = 0;
  music.file_name = std::move(file);
  music.gain = gain;
  return music;
}

AudioPlayer playing_player(double duration_ms = 60'000) {
  AudioPlayer player;
  player.playing = true;
  player.duration_ms = duration_ms;
  return player;
}

std::vector<float> mix(AudioPlayer& player, std::size_t samples) {
  std::vector<float> buffer(samples, 0.5f);
  mix_player_buffer(player, buffer, kNow);
  return buffer;
}

TEST(PlaybackMixer, BuffersAdvanceByWholeFramesAndAnOddBufferEndsOnALeftSample) {
  AudioPlayer player = playing_player();
  player.tracks.push_back(DecodedTrack{constant(48000, 0.25f, -0.5f), 0, AudioTrackKind::Microphone});
  player.clips.push_back(clip_at(0, 1000));

  auto buffer = mix(player, 480);
  EXPECT_EQ(player.position_frames, 240u);
  EXPECT_DOUBLE_EQ(player.position_ms(), 5.0);
  EXPECT_EQ(player.play_anchor, kNow);
  EXPECT_DOUBLE_EQ(player.anchor_position_ms, 0.0);

  buffer = mix(player, 481);
  EXPECT_EQ(player.position_frames, 481u);
  EXPECT_DOUBLE_EQ(player.anchor_position_ms, 5.0);
  EXPECT_FLOAT_EQ(buffer[478], 0.25f);
  EXPECT_FLOAT_EQ(buffer[479], -0.5f);
  EXPECT_FLOAT_EQ(buffer[480], 0.25f);  // the last frame: a left sample only
}

// A recording paused once: each session's file sounds only over its own
// stretch of source time, read from its own start.
TEST(PlaybackMixer, EachSessionFilePlaysItsOwnStretch) {
  AudioPlayer player = playing_player();
  player.tracks.push_back(DecodedTrack{constant(48000, 0.25f, 0.25f), 0, AudioTrackKind::Microphone, 0, 5});
  player.tracks.push_back(DecodedTrack{constant(48000, 0.5f, 0.5f), 0, AudioTrackKind::Microphone, 5});
  player.clips.push_back(clip_at(0, 1000));
  const auto buffer = mix(player, 960);  // 10 ms
  EXPECT_FLOAT_EQ(buffer[0], 0.25f) << "the first file alone before the pause";
  EXPECT_FLOAT_EQ(buffer[2 * 239], 0.25f);
  EXPECT_FLOAT_EQ(buffer[2 * 240], 0.5f) << "the second file alone after it";
  EXPECT_FLOAT_EQ(buffer[2 * 479], 0.5f);
}

TEST(PlaybackMixer, PausedAndEndedBuffersAreSilent) {
  AudioPlayer player = playing_player(10);
  player.tracks.push_back(DecodedTrack{constant(48000, 0.25f, 0.25f), 0, AudioTrackKind::Microphone});
  player.clips.push_back(clip_at(0, 1000));
  player.playing = false;
  player.seek(2);
  auto buffer = mix(player, 480);
  EXPECT_EQ(buffer, std::vector<float>(480, 0.0f));
  EXPECT_EQ(player.position_frames, 96u);
  EXPECT_FALSE(player.play_anchor);

  // Playing from 2 ms with the end at 10 ms: 384 frames sound, then silence.
  player.playing = true;
  buffer = mix(player, 960);
  EXPECT_FALSE(player.playing);
  EXPECT_DOUBLE_EQ(player.position_ms(), 10.0);
  EXPECT_FLOAT_EQ(buffer[2 * 383], 0.25f);
  EXPECT_EQ(std::vector<float>(buffer.begin() + 2 * 384, buffer.end()), std::vector<float>(960 - 768, 0.0f));

  // At the end already: the first frame stops playback.
  player.playing = true;
  buffer = mix(player, 100);
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(buffer, std::vector<float>(100, 0.0f));
  EXPECT_DOUBLE_EQ(player.position_ms(), 10.0);
}

TEST(PlaybackMixer, AMonoTakeAtHalfTheRateHoldsEachSampleForTwoFramesOnBothSides) {
  AudioPlayer player = playing_player();
  player.voice_over_cache["mono.wav"] = decoded({0.1f, 0.2f, 0.3f, 0.4f}, 24000, 1);
  player.voice_overs.push_back(take_at("mono.wav", 0, 1000));
  const auto buffer = mix(player, 20);
  const std::vector<float> expected{0.1f, 0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f, 0.3f,
                                    0.3f, 0.3f, 0.4f, 0.4f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(buffer, expected);
}

TEST(PlaybackMixer, SumsAreClampedToFullScale) {
  AudioPlayer player = playing_player();
  player.tracks.push_back(DecodedTrack{constant(100, 1.0f, -1.0f), 0, AudioTrackKind::Microphone});
  player.clips.push_back(clip_at(0, 1000));
  player.voice_over_cache["a.wav"] = constant(100, 1.0f, -1.0f);
  player.voice_overs.push_back(take_at("a.wav", 0, 1000));
  const auto buffer = mix(player, 8);
  EXPECT_EQ(buffer, (std::vector<float>{1, -1, 1, -1, 1, -1, 1, -1}));
}

// NaN passes a clamp unchanged: a NaN sample or volume must reach the
// speaker as silence, never as NaN, while every other sample keeps its sound.
TEST(PlaybackMixer, NotANumberPlaysAsSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each case makes the sum of the recording (0.25) and the music (0.5) NaN
  // in every frame.
  const std::function<void(AudioPlayer&)> spoils[] = {
      [&](AudioPlayer& p) { p.volume = nan; },
      [&](AudioPlayer& p) { p.music_cache["m.wav"] = constant(100, nan, nan); },
  };
  for (const auto& spoil : spoils) {
    AudioPlayer player = playing_player();
    player.tracks.push_back(DecodedTrack{constant(48000, 0.25f, 0.25f), 0, AudioTrackKind::Microphone});
    player.clips.push_back(clip_at(0, 1000));
    player.music_cache["m.wav"] = constant(48000, 0.5f, 0.5f);
    player.music.push_back(music_at("m.wav", 0, 1000));
    spoil(player);
    EXPECT_EQ(mix(player, 960), std::vector<float>(960, 0.0f));
  }
  // A single NaN sample silences its own sample only.
  AudioPlayer player = playing_player();
  std::vector<float> samples(20, 0.25f);
  samples[6] = nan;
  player.tracks.push_back(DecodedTrack{decoded(samples), 0, AudioTrackKind::Microphone});
  player.clips.push_back(clip_at(0, 1000));
  EXPECT_EQ(mix(player, 10), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.0f, 0.25f, 0.25f, 0.25f}));
}

TEST(PlaybackMixer, VoiceOverKeys) {
  struct Case {
    double boost;
    const char* key;
  };
  const Case cases[] = {{0, "take.wav"},           {6, "take.wav@6.0dB"},  {30, "take.wav@24.0dB"},
                        {0.01, "take.wav@0.0dB"},  {std::nan(""), "take.wav"}, {-3, "take.wav"},
                        {INFINITY, "take.wav"}};
  for (const auto& c : cases) EXPECT_EQ(voice_over_key("take.wav", c.boost), c.key) << c.boost;

  // A take is found only under its own key: no fallback to another boost.
  AudioPlayer player = playing_player();
  player.voice_over_cache["take.wav"] = constant(100, 0.5f, 0.5f);
  player.voice_overs.push_back(take_at("take.wav", 0, 1000, 6));
  EXPECT_EQ(mix(player, 4), std::vector<float>(4, 0.0f));
  player.voice_over_cache["take.wav@6.0dB"] = constant(100, 0.25f, 0.25f);
  EXPECT_EQ(mix(player, 4), std::vector<float>(4, 0.25f));
}

TEST(PlaybackMixer, RecordedClipsFallBackToAnotherBoostUntilTheirOwnCopyIsDecoded) {
  AudioPlayer player = playing_player();
  player.tracks.push_back(DecodedTrack{constant(100, 0.125f, 0.125f), 0, AudioTrackKind::Microphone});
  player.tracks.push_back(DecodedTrack{constant(100, 0.5f, 0.5f), 0, AudioTrackKind::SystemAudio});
  player.clips.push_back(clip_at(0, 1000, 3));
  EXPECT_EQ(mix(player, 4), std::vector<float>(4, 0.125f));

  player.tracks.push_back(DecodedTrack{constant(100, 0.25f, 0.25f), 3, AudioTrackKind::Microphone});
  EXPECT_EQ(mix(player, 4), std::vector<float>(4, 0.25f));

  // Copies at 6.00 and 6.04 dB are both the level 6: both play.
  player.tracks.push_back(DecodedTrack{constant(100, 0.0625f, 0.0625f), 6.0, AudioTrackKind::Microphone});
  player.tracks.push_back(DecodedTrack{constant(100, 0.03125f, 0.03125f), 6.04, AudioTrackKind::Microphone});
  player.clips[0].boost_db = 6;
  EXPECT_EQ(mix(player, 4), std::vector<float>(4, 0.09375f));

  // No copy of the clip's kind at all: silent.
  player.tracks.clear();
  EXPECT_EQ(mix(player, 4), std::vector<float>(4, 0.0f));
}

TEST(PlaybackMixer, MusicLoopsOverItsFileAndSilentSourcesAddNothing) {
  AudioPlayer player = playing_player();
  // A 10-frame file under a 60-frame clip plays six times.
  player.music_cache["song.mp3"] = ramp(10, 1.0f / 16);
  player.music.push_back(music_at("song.mp3", 0, playback_frames_ms(60)));
  auto buffer = mix(player, 140);
  for (std::size_t i = 0; i < 60; ++i) ASSERT_FLOAT_EQ(buffer[2 * i], static_cast<float>(i % 10) / 16) << i;
  for (std::size_t i = 60; i < 70; ++i) ASSERT_EQ(buffer[2 * i], 0.0f) << i;

  struct Case {
    const char* what;
    void (*change)(AudioPlayer&);
  };
  const Case silent[] = {
      {"music gain 0", [](AudioPlayer& p) { p.music.push_back(music_at("song.mp3", 0, 1000, 0)); }},
      {"muted clip",
       [](AudioPlayer& p) {
         p.tracks.push_back(DecodedTrack{constant(100, 0.5f, 0.5f), 0, AudioTrackKind::Microphone});
         p.clips.push_back(clip_at(0, 1000));
         p.clips.back().muted = true;
       }},
      {"disabled take",
       [](AudioPlayer& p) {
         p.voice_over_cache["a.wav"] = constant(100, 0.5f, 0.5f);
         p.voice_overs.push_back(take_at("a.wav", 0, 1000));
         p.voice_overs.back().placement.disabled = true;
       }},
      {"player volume 0",
       [](AudioPlayer& p) {
         p.voice_over_cache["a.wav"] = constant(100, 0.5f, 0.5f);
         p.voice_overs.push_back(take_at("a.wav", 0, 1000));
         p.volume = 0;
       }},
      {"take not cached", [](AudioPlayer& p) { p.voice_overs.push_back(take_at("a.wav", 0, 1000)); }},
  };
  for (const auto& c : silent) {
    AudioPlayer p = playing_player();
    c.change(p);
    EXPECT_EQ(mix(p, 8), std::vector<float>(8, 0.0f)) << c.what;
  }
}

TEST(PlaybackMixer, ANegativeSourceTimeReadsTheFirstFrame) {
  AudioPlayer player = playing_player();
  player.tracks.push_back(DecodedTrack{ramp(100, 1.0f / 128), 0, AudioTrackKind::Microphone});
  player.clips.push_back(clip_at(0, 1000));
  player.clips[0].source_start_ms = -1;  // 48 frames before the file
  auto buffer = mix(player, 2 * 50);
  for (std::size_t i = 0; i < 48; ++i) ASSERT_EQ(buffer[2 * i], 0.0f) << i;
  EXPECT_FLOAT_EQ(buffer[2 * 49], 1.0f / 128);
}

// The k-th value of a ramp that repeats every 65536 frames, exact in floats.
float ramp_value(std::size_t k) { return static_cast<float>(k % 65536) / 65536; }

// Stereo frames with the ramp on the left (`left`) or the right channel.
DecodedAudio one_sided_ramp(std::size_t frames, bool left) {
  std::vector<float> samples(2 * frames, 0.0f);
  for (std::size_t k = 0; k < frames; ++k) samples[2 * k + (left ? 0 : 1)] = ramp_value(k);
  return decoded(std::move(samples));
}

TEST(PlaybackMixer, TenMinutesOfARampComeBackSampleExact) {
  // A clip starting at an uneven time and read from a third of a second, and
  // a take starting half a millisecond in, each of ten minutes, played in
  // buffers of 10 ms: every output frame is the next frame of each source,
  // none repeated or skipped.
  constexpr std::size_t kFrames = 10 * 60 * kPlaybackRate;
  AudioPlayer player = playing_player(20 * 60'000.0);
  player.tracks.push_back(DecodedTrack{one_sided_ramp(kFrames + 96000, true), 0, AudioTrackKind::Microphone});
  player.clips.push_back(clip_at(1234.5, 1234.5 + 600'000));
  player.clips[0].source_start_ms = 1000.0 / 3;  // frame 16000
  player.voice_over_cache["t.wav"] = one_sided_ramp(kFrames + 96000, false);
  player.voice_overs.push_back(take_at("t.wav", 0.5, 700'000));
  player.seek(1234.5);
  std::vector<float> buffer(960);
  std::size_t mismatches = 0;
  for (std::size_t frame = 0; frame < kFrames; frame += 480) {
    mix_player_buffer(player, buffer, kNow);
    for (std::size_t i = 0; i < 480; ++i) {
      const bool same = buffer[2 * i] == ramp_value(16000 + frame + i) &&
                        buffer[2 * i + 1] == ramp_value(59232 + frame + i);  // the take from 1234 ms
      if (!same && mismatches++ < 5) ADD_FAILURE() << "frame " << frame + i;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(player.position_frames, playback_ms_frames(1234.5) + kFrames);
}

TEST(PlaybackMixer, SourceFrameIndices) {
  EXPECT_EQ(source_frame_index(-5, 48000), 0u);
  EXPECT_EQ(source_frame_index(std::nan(""), 48000), 0u);
  EXPECT_EQ(source_frame_index(1e300, 48000), UINT64_MAX);
  EXPECT_EQ(source_frame_index(1000, 48000), 48000u);
  EXPECT_EQ(source_frame_index(0.0208, 48000), 0u);  // just before frame 1
  EXPECT_EQ(source_frame_index(playback_frames_ms(7), 48000), 7u);
  EXPECT_EQ(source_frame_index(playback_frames_ms(3), 24000), 1u);
}

TEST(PlaybackOutput, OpensOnTheDefaultDeviceAndMixesThePlayer) {
  platform::fake::FakeAudioOutputService output;
  auto player = std::make_shared<SharedAudioPlayer>();
  EXPECT_EQ(open_playback_output(player, output), nullptr);  // no output device

  output.add_default_sink();
  {
    std::lock_guard lock(player->mutex);
    player->state = playing_player();
    player->state.voice_over_cache["a.wav"] = constant(100, 0.5f, -0.5f);
    player->state.voice_overs.push_back(take_at("a.wav", 0, 1000));
  }
  auto stream = open_playback_output(player, output);
  ASSERT_NE(stream, nullptr);
  auto fake = output.streams.wait_for_stream();
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(fake->device, "");  // the default sink, followed when it changes
  EXPECT_EQ(fake->format, (platform::AudioStreamFormat{platform::SampleFormat::Float32, 48000, 2}));
  std::vector<float> samples(8);
  ASSERT_TRUE(fake->fill(std::as_writable_bytes(std::span(samples))));
  EXPECT_EQ(samples, (std::vector<float>{0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f}));
  EXPECT_TRUE(fake->fail(Error{"The default sink stopped."}));  // logged; the stream stays

  // Playing and jumping while playing drop the sound queued before.
  EditorAudio audio;
  audio.player = player;
  audio.stream = std::move(stream);
  player_play(audio, 0, 1000);
  EXPECT_EQ(fake->drops(), 1);
  player_seek(audio, 10);
  EXPECT_EQ(fake->drops(), 2);
  player_pause(*audio.player);
  player_seek(audio, 20);
  EXPECT_EQ(fake->drops(), 2);
  audio.stream.reset();
  EXPECT_FALSE(fake->is_open());

  output.streams.open_failure = Error{"The sound server refused the stream."};
  EXPECT_EQ(open_playback_output(player, output), nullptr);
}

}  // namespace
}  // namespace kr::audio
