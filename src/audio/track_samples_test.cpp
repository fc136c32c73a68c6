#include "audio/track_samples.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_mixer.hpp"
#include "audio/audio_player.hpp"
#include "audio/wav_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "media/audio.hpp"

namespace kr::audio {
namespace {

namespace fs = std::filesystem;

// Three seconds of a mono 44.1 kHz file with a tone and a click train, so
// that resampling and a stateful filter chain both have work to do.
fs::path write_source(const fs::path& folder) {
  std::vector<float> samples(3 * 44100);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.4f * std::sin(static_cast<float>(i) * 0.05f) + (i % 4410 < 40 ? 0.5f : 0.0f);
  const fs::path path = folder / "mic.wav";
  EXPECT_TRUE(save_wav_file(path, 44100, samples));
  return path;
}

struct Decoded {
  media::DecodedAudio memory;
  TrackSamples spilled;
};

// The same file with the podcast chain, decoded whole and into a scratch file.
Decoded decode_both(const test::TempFolder& folder) {
  const fs::path source = write_source(folder.path());
  const auto filter = media::voice_enhance_filter("podcast", 6);
  auto memory = media::decode_audio(source, kPlaybackRate, kPlaybackChannels, filter);
  auto spilled = decode_track_samples(source, kPlaybackRate, kPlaybackChannels, filter,
                                      media::InputOrigin::Foreign, folder.path() / "scratch");
  EXPECT_TRUE(memory) << memory.error().display();
  EXPECT_TRUE(spilled) << spilled.error().display();
  return {memory ? *memory : media::DecodedAudio{}, spilled ? *spilled : TrackSamples{}};
}

TEST(TrackSamples, AScratchFileHoldsTheDecoderSamplesBitForBitAndLeavesNoName) {
  test::TempFolder folder;
  const Decoded decoded = decode_both(folder);
  ASSERT_TRUE(decoded.memory.samples);
  const std::vector<float>& whole = *decoded.memory.samples;
  ASSERT_TRUE(decoded.spilled.spilled());
  ASSERT_EQ(decoded.spilled.frames(), whole.size() / 2);
  EXPECT_EQ(decoded.spilled.sample_rate(), kPlaybackRate);
  EXPECT_TRUE(fs::is_empty(folder.path() / "scratch"));

  // Read in uneven pieces, the last one running past the end.
  std::vector<float> scratch;
  std::vector<float> read_back;
  for (std::uint64_t first = 0; first < decoded.spilled.frames(); first += 4099) {
    const auto piece = decoded.spilled.read(first, 4099, scratch);
    read_back.insert(read_back.end(), piece.begin(), piece.end());
  }
  ASSERT_EQ(read_back.size(), whole.size());
  EXPECT_EQ(std::memcmp(read_back.data(), whole.data(), whole.size() * sizeof(float)), 0);
  EXPECT_TRUE(decoded.spilled.read(decoded.spilled.frames(), 10, scratch).empty());
}

// The player sounds the same from a scratch file as from memory, also for a
// clip played faster from inside the file.
TEST(TrackSamples, TheMixerPlaysAScratchFileAsItPlaysMemory) {
  test::TempFolder folder;
  const Decoded decoded = decode_both(folder);
  const auto play = [](TrackSamples samples) {
    AudioPlayer player;
    player.playing = true;
    player.duration_ms = 10'000;
    player.tracks.push_back(DecodedTrack{std::move(samples), 6, AudioTrackKind::Microphone});
    engine::AudioClipPlacement clip;
    clip.id = "c";
    clip.output_start_ms = 100;
    clip.output_end_ms = 1900;
    clip.source_start_ms = 250;
    clip.source_end_ms = 2950;
    clip.speed = 1.5;
    clip.boost_db = 6;
    player.clips.push_back(clip);
    std::vector<float> sound;
    for (int i = 0; i < 100; ++i) {
      std::vector<float> buffer(2 * 997, 0.0f);
      mix_player_buffer(player, buffer, PlayerClock::time_point{});
      sound.insert(sound.end(), buffer.begin(), buffer.end());
    }
    return sound;
  };
  const std::vector<float> from_memory = play(decoded.memory);
  const std::vector<float> from_file = play(decoded.spilled);
  ASSERT_EQ(from_file.size(), from_memory.size());
  EXPECT_EQ(std::memcmp(from_file.data(), from_memory.data(), from_file.size() * sizeof(float)), 0);
  EXPECT_NE(from_memory[2 * 48000], 0.0f);  // the clip sounds at one second
}

// A waveform of a scratch file is the waveform of the same samples in
// memory, for more buckets than frames too.
TEST(TrackSamples, PeaksOfAScratchFileAreThePeaksOfTheSamplesInMemory) {
  test::TempFolder folder;
  const Decoded decoded = decode_both(folder);
  ASSERT_TRUE(decoded.spilled.spilled());
  for (const std::size_t buckets : {std::size_t{0}, std::size_t{7}, std::size_t{6000}, std::size_t{500000}}) {
    EXPECT_EQ(track_peaks(decoded.spilled, buckets), media::audio_peaks(decoded.memory, buckets)) << buckets;
  }
}

TEST(TrackSamples, AFolderThatCannotBeMadeIsAnError) {
  test::TempFolder folder;
  ASSERT_TRUE(save_wav_file(folder.path() / "file", 48000, std::vector<float>(4)));
  const auto spill = TrackSpill::create(folder.path() / "file" / "scratch", 2);
  ASSERT_FALSE(spill);
  EXPECT_FALSE(spill.error().display().empty());
}

}  // namespace
}  // namespace kr::audio
