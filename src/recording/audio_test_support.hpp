#pragma once
// Helpers shared by the audio writer and audio recorder tests.

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media/audio.hpp"
#include "core/testing/watched.hpp"
#include "media/probe.hpp"
#include "platform/testing/fake_program.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording::test {

// An ffmpeg that copies its standard input, unencoded, into its last
// argument (the output name, in its working folder), after writing its
// arguments to "ffmpeg-args" and its working folder to "ffmpeg-pwd" there.
// `exit_code` is its exit status.
inline std::filesystem::path write_copying_ffmpeg(const std::filesystem::path& folder, int exit_code = 0) {
  return kr::test::write_fake_program(folder, "ffmpeg",
                                      "for a; do last=$a; done\n"
                                      "printf '%s\\n' \"$@\" > ffmpeg-args\n"
                                      "pwd > ffmpeg-pwd\n"
                                      "/bin/cat > \"$last\"\n"
                                      "exit " +
                                          std::to_string(exit_code));
}

// The 32-bit floats of a raw file.
inline std::vector<float> read_floats(const std::filesystem::path& path) {
  const std::string bytes = read_whole_file(path);
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

// Interleaved frames of a sine of `amplitude` at `hz`, the same in every
// channel, starting at frame `first`.
inline std::vector<float> sine_frames(std::size_t frames, std::uint16_t channels, std::uint32_t rate, double hz,
                                      double amplitude, std::size_t first = 0) {
  std::vector<float> out;
  out.reserve(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto value = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * double(first + i) / rate));
    for (std::uint16_t c = 0; c < channels; ++c) out.push_back(value);
  }
  return out;
}

inline double rms_of(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// Counts the lines of `text` that contain `part`.
inline int count_lines_with(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Waits until the file's text holds `part`; false after `limit`.
inline bool wait_for_text(const std::filesystem::path& file, const std::string& part,
                          std::chrono::milliseconds limit = kr::test::kEventWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (read_whole_file(file).find(part) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// An audio file as the writer makes it: one AAC stream, mono, 48 kHz. Gives
// its duration in seconds.
inline std::optional<double> probe_channel_file(const std::filesystem::path& path) {
  auto info = media::probe_media(path);
  EXPECT_TRUE(info.has_value()) << path << ": " << (info ? "" : info.error().display());
  if (!info) return std::nullopt;
  EXPECT_EQ(info->streams.size(), 1u);
  if (info->streams.empty()) return std::nullopt;
  const media::StreamInfo& stream = info->streams[0];
  EXPECT_EQ(stream.codec_type, "audio");
  EXPECT_EQ(stream.codec_name, "aac");
  EXPECT_EQ(stream.channels, 1u);
  EXPECT_EQ(stream.sample_rate, "48000");
  EXPECT_TRUE(info->format && info->format->format_name && info->format->format_name->find("mp4") != std::string::npos);
  if (!info->format || !info->format->duration) return std::nullopt;
  return media::parse_decimal(*info->format->duration);
}

// The file's sound, decoded to mono at 48 kHz.
inline std::vector<float> decode_channel_file(const std::filesystem::path& path) {
  auto audio = media::decode_audio(path, 48000, 1, std::nullopt);
  EXPECT_TRUE(audio.has_value()) << path << ": " << (audio ? "" : audio.error().display());
  return audio ? *audio->samples : std::vector<float>{};
}

}  // namespace kr::recording::test
