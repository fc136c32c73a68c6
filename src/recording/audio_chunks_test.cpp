#include "recording/audio_chunks.hpp"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "recording/recording_config.hpp"

namespace kr::recording {
namespace {

using platform::SampleFormat;

template <class T>
std::vector<std::byte> bytes_of(const std::vector<T>& values) {
  std::vector<std::byte> out(values.size() * sizeof(T));
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

template <class T>
std::vector<float> chunk_of(const std::vector<T>& values, SampleFormat format, std::uint16_t channels) {
  std::vector<float> out{99.0f};  // replaced, not appended to
  chunk_samples(bytes_of(values), format, channels, out);
  return out;
}

TEST(AudioChunks, ConvertsEachLayoutToFloats) {
  EXPECT_EQ(chunk_of(std::vector<std::int16_t>{-32768, 0, 16384, 32767}, SampleFormat::Signed16, 1),
            (std::vector<float>{-1.0f, 0.0f, 0.5f, 32767.0f / 32768.0f}));
  EXPECT_EQ(chunk_of(std::vector<std::uint16_t>{0, 32768, 49152, 65535}, SampleFormat::Unsigned16, 1),
            (std::vector<float>{-1.0f, 0.0f, 0.5f, 32767.0f / 32768.0f}));
  EXPECT_EQ(chunk_of(std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::min(), 0, 1 << 30},
                     SampleFormat::Signed32, 1),
            (std::vector<float>{-1.0f, 0.0f, 0.5f}));
  EXPECT_EQ(chunk_of(std::vector<float>{-1.5f, 0.25f}, SampleFormat::Float32, 2), (std::vector<float>{-1.5f, 0.25f}));
}

TEST(AudioChunks, KeepsTheFirstTwoChannelsOfWiderDevices) {
  // Six channels: each frame gives channels 0 and 1, the rest is not mixed in.
  std::vector<std::int16_t> six;
  for (int frame = 0; frame < 3; ++frame)
    for (int channel = 0; channel < 6; ++channel) six.push_back(static_cast<std::int16_t>(1024 * (frame * 6 + channel)));
  EXPECT_EQ(chunk_of(six, SampleFormat::Signed16, 6),
            (std::vector<float>{0.0f, 1 / 32.0f, 6 / 32.0f, 7 / 32.0f, 12 / 32.0f, 13 / 32.0f}));
  // Seven samples of a three-channel device: two whole frames, the seventh
  // sample dropped.
  EXPECT_EQ(chunk_of(std::vector<float>{1, 2, 3, 4, 5, 6, 7}, SampleFormat::Float32, 3),
            (std::vector<float>{1, 2, 4, 5}));
  // Mono and stereo buffers pass whole, a stray byte is ignored.
  auto odd = bytes_of(std::vector<float>{1, 2, 3});
  odd.push_back(std::byte{1});
  std::vector<float> out;
  chunk_samples(odd, SampleFormat::Float32, 2, out);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3}));
}

TEST(AudioChunks, WriterChannelsAndCaptureLayout) {
  EXPECT_EQ(writer_channel_count(0), 1);
  EXPECT_EQ(writer_channel_count(1), 1);
  EXPECT_EQ(writer_channel_count(2), 2);
  EXPECT_EQ(writer_channel_count(6), 2);
  EXPECT_EQ(microphone_capture_format({SampleFormat::Signed16, "s16le", 48000, 1}), SampleFormat::Signed16);
  EXPECT_EQ(microphone_capture_format({std::nullopt, "s24le", 48000, 2}), SampleFormat::Float32);
}

TEST(AudioChunks, ChunkTimeIsTheFirstFramesCaptureTime) {
  using namespace std::chrono_literals;
  const auto callback = process_start_instant() + 1000ms;
  // 480 frames at 48 kHz last 10 ms; the buffer's end was captured 20 ms
  // before the callback.
  EXPECT_DOUBLE_EQ(chunk_time_ms(callback, callback - 20ms, 960, 2, 48000), 970.0);
  // A capture instant after the callback counts as no delay.
  EXPECT_DOUBLE_EQ(chunk_time_ms(callback, callback + 5ms, 480, 1, 48000), 990.0);
  // No channels count as one; 7 samples of 3 channels are 2 frames.
  EXPECT_DOUBLE_EQ(chunk_time_ms(callback, callback, 480, 0, 48000), 990.0);
  EXPECT_DOUBLE_EQ(chunk_time_ms(callback, callback, 7, 3, 1000), 998.0);
}

}  // namespace
}  // namespace kr::recording
