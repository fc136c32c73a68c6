#pragma once
// Helpers of the camera tests: I420 frames of one flat colour, and the frames
// of an encoded camera video read back as their mean brightness.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/ffmpeg.hpp"
#include "platform/process.hpp"
#include "recording/camera_capture.hpp"

namespace kr::recording::test {

// A frame of `width` × `height` with every luma byte `y` and every chroma
// byte `u` and `v`.
inline std::vector<std::byte> flat_frame(std::uint32_t width, std::uint32_t height, std::uint8_t y,
                                         std::uint8_t u = 128, std::uint8_t v = 128) {
  const std::size_t luma = std::size_t{width} * height;
  const std::size_t chroma = std::size_t{(width + 1) / 2} * ((height + 1) / 2);
  std::vector<std::byte> frame(luma + 2 * chroma);
  std::fill_n(frame.begin(), luma, std::byte{y});
  std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(luma), chroma, std::byte{u});
  std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(luma + chroma), chroma, std::byte{v});
  return frame;
}

inline CameraFrame shared_flat_frame(std::uint32_t width, std::uint32_t height, std::uint8_t y) {
  return std::make_shared<const std::vector<std::byte>>(flat_frame(width, height, y));
}

// The mean luma of every frame of `video`, decoded by the real ffmpeg one
// output frame per stored frame (no frame added or dropped).
inline std::vector<double> frame_brightness(const std::filesystem::path& video) {
  platform::Command command = media::ffmpeg_command_for("/usr/bin/ffmpeg");
  command.args_from({"-i"});
  command.arg(video.string());
  command.args_from({"-fps_mode", "passthrough", "-vf", "scale=8:8,format=gray", "-f", "rawvideo", "pipe:1"});
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(120)});
  EXPECT_TRUE(out && out->status.success()) << (out ? out->stderr_bytes : out.error().message());
  std::vector<double> means;
  if (!out) return means;
  for (std::size_t at = 0; at + 64 <= out->stdout_bytes.size(); at += 64) {
    double sum = 0;
    for (std::size_t i = 0; i < 64; ++i) sum += static_cast<unsigned char>(out->stdout_bytes[at + i]);
    means.push_back(sum / 64);
  }
  return means;
}

// The lengths of the runs of equal frames (means within 4 of each other).
inline std::vector<std::size_t> run_lengths(const std::vector<double>& means) {
  std::vector<std::size_t> runs;
  for (std::size_t i = 0; i < means.size(); ++i) {
    if (i == 0 || std::abs(means[i] - means[i - 1]) > 4) {
      runs.push_back(1);
    } else {
      ++runs.back();
    }
  }
  return runs;
}

}  // namespace kr::recording::test
