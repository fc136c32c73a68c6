#pragma once
// Helpers of the tests that rewrite recording folders (join, append,
// shorten): a private copy of a shared generated folder, the length of a
// channel file, and a file's sound as samples.

#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/recording_folder.hpp"
#include "recording/join_test_support.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording::test {

// A copy of the shared folder made for `spec`, at `target`, to change.
inline void copy_generated_folder(const kr::test::RecordingSpec& spec, const std::filesystem::path& target) {
  auto shared = kr::test::shared_recording_folder(spec);
  ASSERT_TRUE(shared) << shared.error().text();
  std::error_code ec;
  std::filesystem::copy(*shared, target, std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
}

// The length ffprobe gives a channel file (picture or sound), in
// milliseconds; 0 when it gives none.
inline double media_duration_ms(const std::filesystem::path& file) {
  platform::Command command("/usr/bin/ffprobe");
  command.args_from({"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0"});
  if (file.extension() == ".m3u8") command.args_from({"-allowed_extensions", "ALL"});
  command.arg(file.string());
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(60)});
  EXPECT_TRUE(out && out->status.success()) << file;
  if (!out || !out->status.success()) return 0;
  try {
    return std::stod(out->stdout_bytes) * 1000;
  } catch (...) {
    ADD_FAILURE() << file << ": " << out->stdout_bytes;
    return 0;
  }
}

// The first audio stream of `file` as mono 48 kHz float samples.
inline std::vector<float> decoded_samples(const std::filesystem::path& file, const std::filesystem::path& scratch) {
  std::vector<std::string> args;
  if (file.extension() == ".m3u8") args = {"-allowed_extensions", "ALL"};
  args.insert(args.end(), {"-i", file.string(), "-map", "0:a:0", "-ac", "1", "-ar", "48000", "-f", "f32le",
                           scratch.string()});
  run_test_ffmpeg(std::move(args));
  const std::string bytes = read_whole_file(scratch);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

}  // namespace kr::recording::test
