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

TEST(AudioAlignment, LaterChunksFollowAsTheyCome) {
  AudioSessionLine line(48000, 1);
  line.begin(0);
  EXPECT_TRUE(line.place(480, -10).discarded);  // before the start: the next one is aligned instead
  const ChunkPlacement first = line.place(480, -4);
  EXPECT_TRUE(first.first);
  EXPECT_EQ(first.skipped_samples, 192u);
  // Not compared with the clock again, however early or late they claim to be.
  for (double time : {-500.0, 9000.0}) {
    const ChunkPlacement next = line.place(480, time);
    EXPECT_FALSE(next.first || next.discarded);
    EXPECT_EQ(next.silence_frames, 0u);
    EXPECT_EQ(next.skipped_samples, 0u);
  }
  EXPECT_EQ(line.frames_written(), 288u + 960u);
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
