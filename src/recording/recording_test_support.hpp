#pragma once
// Helpers shared by the recording tests.

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/media_test_support.hpp"
#include "platform/process.hpp"
#include "recording/ffmpeg_tools.hpp"

namespace kr::recording::test {

// Sets (or, with nullopt, removes) an environment variable for the scope, as
// media's ScopedEnv does, and also makes the recording tools (listings, the
// encoder choice) work themselves out again, before and after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : env_(std::move(name), std::move(value)) {
    reset_recording_tools_for_testing();
  }

 private:
  struct ResetAfter {
    ~ResetAfter() { reset_recording_tools_for_testing(); }
  };
  ResetAfter reset_after_;  // destroyed after `env_` has restored the variable
  media::testing_support::ScopedEnv env_;
};

inline std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the system's ffmpeg quietly with `args` (after "-y"), for making the
// videos a test reads; fails the test when ffmpeg fails.
inline void run_test_ffmpeg(std::vector<std::string> args) {
  platform::Command command("/usr/bin/ffmpeg");
  command.args_from({"-hide_banner", "-loglevel", "error", "-y"});
  for (auto& arg : args) command.arg(std::move(arg));
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(120)});
  ASSERT_TRUE(out) << out.error().message();
  ASSERT_TRUE(out->status.success()) << out->stderr_bytes;
}

}  // namespace kr::recording::test
