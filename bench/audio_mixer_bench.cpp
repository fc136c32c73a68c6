// The playback mixer's cost for one 10 ms buffer (480 stereo frames) of a
// one-hour project: 200 recorded clips over two boost copies of the
// microphone, 100 voice-over takes and 20 music clips, each of them looping
// its file, with the playhead stepping through the hour. "period_share" is
// the mixing time as a share of the buffer's 10 ms (the stream's period);
// the target is below 0.05.
//
// Also the cost while paused (silence only), with every source sounding
// at once (the worst case of a dense timeline), and with the recorded tracks
// read from scratch files as the player's own decoder keeps them.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/audio_decoders.hpp"
#include "audio/audio_mixer.hpp"
#include "audio/track_samples.hpp"

namespace {

using namespace kr::audio;

constexpr double kHourMs = 3'600'000;
const PlayerClock::time_point kNow{};

DecodedAudio noise(std::size_t frames, unsigned seed) {
  std::vector<float> samples(2 * frames);
  unsigned state = seed;
  for (auto& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 0.5f - 0.25f;
  }
  return DecodedAudio{std::make_shared<const std::vector<float>>(std::move(samples)), kPlaybackRate, kPlaybackChannels};
}

// `overlapping`: every source covers the whole hour.
AudioPlayer one_hour_player(bool overlapping) {
  AudioPlayer player;
  player.playing = true;
  player.duration_ms = kHourMs;
  player.tracks.push_back(DecodedTrack{noise(48000 * 60, 1), 0, AudioTrackKind::Microphone});
  player.tracks.push_back(DecodedTrack{noise(48000 * 60, 2), 6, AudioTrackKind::Microphone});
  for (int i = 0; i < 200; ++i) {
    kr::engine::AudioClipPlacement clip;
    clip.id = "clip-" + std::to_string(i);
    clip.output_start_ms = overlapping ? 0 : i * kHourMs / 200;
    clip.output_end_ms = overlapping ? kHourMs : (i + 1) * kHourMs / 200;
    clip.source_start_ms = (i % 3) * 10'000;
    clip.boost_db = i % 2 == 0 ? 0 : 6;
    clip.volume = 0.8;
    player.clips.push_back(clip);
  }
  for (int i = 0; i < 100; ++i) {
    const std::string file = "take-" + std::to_string(i) + ".wav";
    PlayerVoiceOver take;
    take.placement.file_name = file;
    take.placement.output_start_ms = overlapping ? 0 : i * kHourMs / 100;
    take.placement.output_end_ms = overlapping ? kHourMs : take.placement.output_start_ms + 10'000;
    take.placement.boost_db = i % 4 == 0 ? 6 : 0;
    take.key = voice_over_key(file, take.placement.boost_db);
    player.voice_over_cache[take.key] = noise(48000 * 10, 10 + i);
    player.voice_overs.push_back(take);
  }
  const auto bed = noise(48000 * 30, 7);
  for (int i = 0; i < 20; ++i) {
    MusicPlacement music;
    music.file_name = "bed-" + std::to_string(i % 4) + ".mp3";
    music.clip.id = "music-" + std::to_string(i);
    music.clip.outputStartMs = overlapping ? 0 : i * kHourMs / 20;
    music.clip.durationMs = overlapping ? kHourMs : kHourMs / 20;
    music.fade_in_ms = music.fade_out_ms = 1000;
    music.gain = 0.5f;
    player.music_cache[music.file_name] = bed;
    player.music.push_back(music);
  }
  return player;
}

void mix_buffers(benchmark::State& state, AudioPlayer player) {
  std::vector<float> buffer(960);
  std::uint64_t step = 0;
  for (auto _ : state) {
    // Jump through the hour so that every stretch of the timeline is mixed.
    player.playing = true;
    player.position_frames = playback_ms_frames(static_cast<double>((step++ * 7'919'000) % 3'590'000'000) / 1000);
    mix_player_buffer(player, buffer, kNow);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["period_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.010, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}

void BM_MixOneHourProject(benchmark::State& state) { mix_buffers(state, one_hour_player(false)); }
BENCHMARK(BM_MixOneHourProject);

void BM_MixEverySourceAtOnce(benchmark::State& state) { mix_buffers(state, one_hour_player(true)); }
BENCHMARK(BM_MixEverySourceAtOnce);

// The player's tracks moved into scratch files.
AudioPlayer spilled(AudioPlayer player) {
  std::vector<float> scratch;
  for (DecodedTrack& track : player.tracks) {
    auto spill = TrackSpill::create(track_scratch_folder(), kPlaybackChannels);
    if (!spill) std::abort();
    const auto samples = track.audio.read(0, static_cast<std::size_t>(track.audio.frames()), scratch);
    if (!spill->append(samples)) std::abort();
    track.audio = spill->finish(kPlaybackRate);
  }
  return player;
}

void BM_MixOneHourProjectFromScratchFiles(benchmark::State& state) {
  mix_buffers(state, spilled(one_hour_player(false)));
}
BENCHMARK(BM_MixOneHourProjectFromScratchFiles);

void BM_MixPaused(benchmark::State& state) {
  AudioPlayer player = one_hour_player(false);
  std::vector<float> buffer(960);
  for (auto _ : state) {
    player.playing = false;
    mix_player_buffer(player, buffer, kNow);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_MixPaused);

}  // namespace
