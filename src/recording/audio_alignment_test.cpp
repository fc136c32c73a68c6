#include "recording/audio_alignment.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace kr::recording {
namespace {

TEST(AudioAlignment, RoundsFramesHalfAwayFromZeroAndSaturates) {
  EXPECT_EQ(round_frames(0.5), 1u);
  EXPECT_EQ(round_frames(2.4999), 2u);
  EXPECT_EQ(round_frames(-3.0), 0u);
  EXPECT_EQ(round_frames(std::nan("")), 0u);
  EXPECT_EQ(round_frames(1e30), std::numeric_limits<std::uint64_t>::max());
}

TEST(AudioAlignment, PlacesTheFirstChunkByItsTime) {
  struct Case {
    const char* what;
    std::uint16_t channels;
    std::size_t frames;
    double offset_ms;  // the chunk's time less the session start
    bool discarded;
    std::uint64_t silence_frames;
    std::size_t skipped_samples;
  };
  const Case cases[] = {
      {"250 ms late", 1, 480, 250, false, 12000, 0},
      {"on time", 2, 480, 0, false, 0, 0},
      {"4 ms early", 1, 480, -4, false, 0, 192},
      {"4 ms early, stereo", 2, 480, -4, false, 0, 384},
      {"ends at the start", 1, 480, -10, true, 0, 0},
      {"ends before the start", 2, 480, -11, true, 0, 0},
      {"10 ms early but 20 ms long", 1, 960, -10, false, 0, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioSessionLine line(48000, c.channels);
    line.begin(1000);
    const ChunkPlacement placement = line.place(c.frames * c.channels, 1000 + c.offset_ms);
    EXPECT_EQ(placement.discarded, c.discarded);
    EXPECT_EQ(placement.silence_frames, c.silence_frames);
    EXPECT_EQ(placement.skipped_samples, c.skipped_samples);
    EXPECT_EQ(line.aligned(), !c.discarded);
    EXPECT_EQ(placement.first, !c.discarded);
    if (!c.discarded) {
      EXPECT_NEAR(placement.offset_ms, c.offset_ms, 1e-9);
    }
    const std::uint64_t kept = c.discarded ? 0 : c.frames - c.skipped_samples / c.channels;
    EXPECT_EQ(line.frames_written(), kept + c.silence_frames);
  }
}

TEST(AudioAlignment, LaterChunksArePlacedByTheirTimeBeyondTheTolerance) {
  struct Case {
    const char* what;
    double time_ms;  // of a second chunk of 50 ms; the first covers 0 .. 10 ms
    bool discarded;
    std::uint64_t silence_frames;
    std::size_t skipped_samples;
  };
  const Case cases[] = {
      {"on time", 10, false, 0, 0},
      {"jitter of 19 ms late", 29, false, 0, 0},
      {"jitter of 19 ms early", -9, false, 0, 0},
      {"a device stalled for 800 ms", 810, false, 38400, 0},
      {"25 ms of overlap", -15, false, 0, 2400},
      {"wholly where sound is written", -500, true, 0, 4800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioSessionLine line(48000, 2);
    line.begin(1000);
    ASSERT_TRUE(line.place(960, 1000).first);
    const ChunkPlacement placement = line.place(4800, 1000 + c.time_ms);
    EXPECT_FALSE(placement.first);
    EXPECT_EQ(placement.discarded, c.discarded);
    EXPECT_EQ(placement.silence_frames, c.silence_frames);
    EXPECT_EQ(placement.skipped_samples, c.skipped_samples);
    EXPECT_EQ(placement.moved, c.silence_frames != 0 || c.skipped_samples != 0);
    if (placement.moved) {
      EXPECT_NEAR(placement.moved_ms, c.time_ms - 10, 1e-9);
    }
    EXPECT_EQ(line.frames_written(), 480 + c.silence_frames + (4800 - c.skipped_samples) / 2);
  }
}

TEST(AudioAlignment, AStallNeverShiftsTheSoundAfterIt) {
  // 10 ms chunks whose times jitter by up to 6 ms, a device that stops for
  // 800 ms after one second, then a clock that runs 0.1 % fast: the file
  // stays within the tolerance of every chunk's time.
  AudioSessionLine line(48000, 1);
  line.begin(0);
  double time = 0;
  for (int i = 0; i < 600; ++i) {
    if (i == 100) time += 800;
    const double jitter = (i % 7 == 3) ? 6 : (i % 5 == 1 ? -4 : 0);
    const double where = static_cast<double>(line.frames_written()) / 48.0;
    const ChunkPlacement placement = line.place(480, time + jitter);
    const double placed = where + static_cast<double>(placement.silence_frames) / 48.0;
    if (!placement.discarded) {
      EXPECT_LE(std::abs(placed - (time + jitter)), kDriftToleranceMs) << i;
    }
    time += i < 300 ? 10 : 10.01;
  }
  // A new session starts unaligned and counts from nothing.
  line.begin(5000);
  EXPECT_FALSE(line.aligned());
  EXPECT_EQ(line.frames_written(), 0u);
}

TEST(AudioAlignment, PadsTheEndByAtMostTwoSeconds) {
  AudioSessionLine line(48000, 2);
  line.begin(1000);
  // No chunk at all: the session's length, up to two seconds.
  EXPECT_EQ(line.end_padding_frames(1500), 24000u);
  EXPECT_EQ(line.end_padding_frames(60000), 96000u);
  EXPECT_EQ(line.end_padding_frames(900), 0u);
  // A 3 s session with 1 s of sound gets the 2 s it lacks; a 10 s one no more.
  line.place(48000 * 2, 1000);
  EXPECT_EQ(line.end_padding_frames(4000), 96000u);
  EXPECT_EQ(line.end_padding_frames(11000), 96000u);
  EXPECT_EQ(line.end_padding_frames(2500), 24000u);
  EXPECT_EQ(line.end_padding_frames(1800), 0u);  // more sound than time
}

TEST(AudioAlignment, WritesLittleEndianFloats) {
  std::vector<std::byte> out{std::byte{7}};
  append_f32le(std::vector<float>{1.0f, -2.0f}, out);
  const unsigned char expected[] = {7, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0xc0};
  ASSERT_EQ(out.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(out.data(), expected, sizeof expected), 0);
}

}  // namespace
}  // namespace kr::recording
