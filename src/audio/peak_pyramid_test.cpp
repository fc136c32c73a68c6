#include "audio/peak_pyramid.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_player.hpp"
#include "audio/track_samples.hpp"
#include "audio/wav_writer.hpp"
#include "core/testing/temp_folder.hpp"
#include "media/audio.hpp"

namespace kr::audio {
namespace {

namespace fs = std::filesystem;

// Five seconds of a mono 44.1 kHz tone that swells, with clicks, decoded at
// the player's rate into a scratch file and whole into memory.
struct Decoded {
  media::DecodedAudio memory;
  TrackSamples spilled;
};

Decoded decode_swell(const fs::path& folder) {
  std::vector<float> samples(5 * 44100);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float swell = static_cast<float>(i) / static_cast<float>(samples.size());
    samples[i] = 0.6f * swell * std::sin(static_cast<float>(i) * 0.03f) + (i % 9000 < 20 ? 0.3f : 0.0f);
  }
  const fs::path source = folder / "mic.wav";
  EXPECT_TRUE(save_wav_file(source, 44100, samples));
  auto memory = media::decode_audio(source, kPlaybackRate, kPlaybackChannels, std::nullopt);
  auto spilled = decode_track_samples(source, kPlaybackRate, kPlaybackChannels, std::nullopt,
                                      media::InputOrigin::Foreign, folder / "scratch");
  EXPECT_TRUE(memory) << memory.error().display();
  EXPECT_TRUE(spilled) << spilled.error().display();
  return {memory ? *memory : media::DecodedAudio{}, spilled ? *spilled : TrackSamples{}};
}

// The largest magnitude over frames [first, end) of interleaved samples.
float direct_peak(const std::vector<float>& samples, std::size_t channels, std::uint64_t first, std::uint64_t end) {
  float peak = 0;
  const std::uint64_t frames = samples.size() / channels;
  for (std::uint64_t i = first * channels; i < std::min(end, frames) * channels; ++i)
    peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

TEST(PeakPyramid, EveryLevelOfADecodedFileIsItsPeaksComputedDirectly) {
  test::TempFolder folder;
  const Decoded decoded = decode_swell(folder.path());
  ASSERT_TRUE(decoded.memory.samples && decoded.spilled.peaks());
  const std::vector<float>& samples = *decoded.memory.samples;
  const PeakPyramid& pyramid = *decoded.spilled.peaks();
  ASSERT_TRUE(pyramid.valid());
  EXPECT_EQ(pyramid.frames(), samples.size() / 2);
  EXPECT_NEAR(pyramid.duration_ms(), 5000, 30);
  EXPECT_EQ(pyramid.level(pyramid.level_count() - 1).size(), 1u);
  const std::size_t last = pyramid.level_count() - 1;
  for (const std::size_t level : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{7}, last}) {
    const std::uint64_t bucket = PeakPyramid::bucket_frames(level);
    const std::span<const float> peaks = pyramid.level(level);
    ASSERT_EQ(peaks.size(), (pyramid.frames() + bucket - 1) / bucket) << level;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      ASSERT_EQ(peaks[i], direct_peak(samples, 2, i * bucket, (i + 1) * bucket)) << "level " << level << " peak " << i;
    }
  }
  // The scratch file read back, and the same samples held in memory, give
  // the pyramid the spill made as it was written.
  const TrackSamples in_memory(decoded.memory);
  for (const PeakPyramid& other : {peak_pyramid_of(decoded.spilled), *in_memory.peaks()}) {
    ASSERT_EQ(other.level_count(), pyramid.level_count());
    for (std::size_t level = 0; level < pyramid.level_count(); ++level) {
      EXPECT_TRUE(std::ranges::equal(other.level(level), pyramid.level(level))) << level;
    }
  }
}

// A stretch is answered from the level whose buckets fit it, widened to
// whole buckets: never below the stretch's own peak, never above that of
// the stretch grown by one such bucket on each side.
TEST(PeakPyramid, AStretchReadsTheLevelThatFitsItAtAnyLength) {
  test::TempFolder folder;
  const Decoded decoded = decode_swell(folder.path());
  ASSERT_TRUE(decoded.memory.samples);
  const std::vector<float>& samples = *decoded.memory.samples;
  const PeakPyramid& pyramid = *decoded.spilled.peaks();
  struct Case {
    std::uint64_t first;
    std::uint64_t end;
  };
  const std::uint64_t frames = pyramid.frames();
  for (const Case c : {Case{0, 1}, Case{1000, 1100}, Case{4000, 4512}, Case{12345, 23456}, Case{70000, 200000},
                       Case{0, frames}, Case{frames - 10, frames + 500}}) {
    const float peak = pyramid.peak_over(c.first, c.end);
    const std::uint64_t span = std::min(c.end, frames) - c.first;
    std::uint64_t bucket = PeakPyramid::kBaseFrames;
    while (bucket * 2 <= span) bucket *= 2;
    const std::uint64_t grown_first = c.first > bucket ? c.first - bucket : 0;
    EXPECT_GE(peak, direct_peak(samples, 2, c.first, c.end)) << c.first << ".." << c.end;
    EXPECT_LE(peak, direct_peak(samples, 2, grown_first, c.end + bucket)) << c.first << ".." << c.end;
  }
  EXPECT_EQ(pyramid.peak_over(500, 500), 0.0f);
  EXPECT_EQ(pyramid.peak_over(frames, frames + 10), 0.0f);
  EXPECT_EQ(pyramid.peak_over_ms(6000, 7000), 0.0f) << "past the end";
  EXPECT_EQ(pyramid.peak_over_ms(-200, -100), 0.0f) << "before the start";
  EXPECT_EQ(pyramid.peak_over_ms(0, 5000), pyramid.level(pyramid.level_count() - 1)[0]);
}

TEST(PeakPyramid, BlocksOfAnySizeBuildTheSamePyramid) {
  std::vector<float> samples(3 * 1000 + 2);  // three channels, a part of a frame at the end
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(static_cast<float>(i) * 0.7f) * (i % 300) / 300.0f;
  samples[10] = std::nanf("");
  PeakPyramidBuilder whole(3);
  whole.add(samples);
  const PeakPyramid expected = whole.finish(1000);
  EXPECT_EQ(expected.frames(), 1000u);
  ASSERT_EQ(expected.level(0).size(), 4u);
  EXPECT_EQ(expected.level(0)[0], direct_peak(samples, 3, 0, 256)) << "a not-a-number sample is passed over";
  for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{768}, std::size_t{1000}}) {
    PeakPyramidBuilder builder(3);
    for (std::size_t at = 0; at < samples.size(); at += block)
      builder.add(std::span<const float>(samples).subspan(at, std::min(block, samples.size() - at)));
    const PeakPyramid built = builder.finish(1000);
    ASSERT_EQ(built.level_count(), expected.level_count()) << block;
    for (std::size_t level = 0; level < built.level_count(); ++level)
      EXPECT_TRUE(std::ranges::equal(built.level(level), expected.level(level))) << block;
  }
  EXPECT_FALSE(PeakPyramidBuilder(2).finish(48000).valid()) << "no frames";
}

TEST(PeakPyramid, ACacheFileReadsBackOnlyWholeAndFromItsOwnSource) {
  std::vector<float> finest(1000);
  for (std::size_t i = 0; i < finest.size(); ++i) finest[i] = static_cast<float>(i % 13) / 13.0f;
  const PeakPyramid pyramid = PeakPyramid::from_finest(48000, 1000 * 256 - 17, finest);
  ASSERT_TRUE(pyramid.valid());
  const PeakSource source{123456, 1700000000123456789, 42};
  const std::string bytes = peak_cache_bytes(pyramid, source);

  const auto back = parse_peak_cache(bytes, source);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frames(), pyramid.frames());
  EXPECT_EQ(back->sample_rate(), 48000u);
  ASSERT_EQ(back->level_count(), pyramid.level_count());
  for (std::size_t level = 0; level < pyramid.level_count(); ++level)
    EXPECT_TRUE(std::ranges::equal(back->level(level), pyramid.level(level)));

  // A changed source file, or one decoded otherwise, makes the cache stale.
  for (const PeakSource& other : {PeakSource{123457, source.changed_ns, 42}, PeakSource{123456, source.changed_ns + 1, 42},
                                  PeakSource{123456, source.changed_ns, 43}}) {
    EXPECT_FALSE(parse_peak_cache(bytes, other));
  }
  // A torn or short file, or one with a byte changed, is passed over.
  for (const std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(parse_peak_cache(std::string_view(bytes).substr(0, length), source)) << length;
  }
  std::string changed = bytes;
  changed[changed.size() / 2] ^= 0x40;
  EXPECT_FALSE(parse_peak_cache(changed, source));
  EXPECT_FALSE(parse_peak_cache(bytes + "x", source));

  // The stamp of a real file follows its size and time of change.
  test::TempFolder folder;
  const fs::path file = folder.path() / "mic.m4a";
  std::ofstream(file) << "abc";
  const auto stamp = peak_source_of(file, "filter=a");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 3u);
  EXPECT_NE(peak_source_of(file, "filter=b")->decoding, stamp->decoding);
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
  EXPECT_NE(peak_source_of(file, "filter=a"), stamp);
  EXPECT_FALSE(peak_source_of(folder.path() / "missing.m4a", "filter=a"));
  EXPECT_NE(peak_cache_name("mic.m4a", "filter=a"), peak_cache_name("mic.m4a", "filter=b"));
  EXPECT_TRUE(peak_cache_name("mic.m4a", "filter=a").starts_with("waveform-"));
}

}  // namespace
}  // namespace kr::audio
