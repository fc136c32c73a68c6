#pragma once
// Helpers shared by the media tests: media made by the real ffmpeg from its test sources, stand-in tool scripts and scoped
// environment changes.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "media/ffmpeg.hpp"
#include "platform/process.hpp"

namespace kr::media::testing_support {

namespace fs = std::filesystem;

// Runs the real ffmpeg (from /usr/bin, whatever the tests point KR_FFMPEG
// at) with the shared arguments and `args`; fails the test when it fails.
inline void make_media(std::initializer_list<std::string_view> args) {
  platform::Command command = ffmpeg_command_for("/usr/bin/ffmpeg");
  command.arg("-y");
  for (auto a : args) command.arg(std::string(a));
  auto out = platform::run_to_completion(command, {.time_limit = std::chrono::seconds(120)});
  ASSERT_TRUE(out) << out.error().message();
  ASSERT_TRUE(out->status.success()) << command.display() << "\n" << out->stderr_bytes;
}

// Writes an executable shell script.
inline fs::path write_script(const fs::path& path, std::string_view body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Sets (or, with nullopt, removes) an environment variable for the scope and
// makes the media tools look for ffmpeg and ffprobe again, before and after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : env_(std::move(name), std::move(value)) {
    reset_media_tools_for_testing();
  }

 private:
  // Destroyed after `env_`: the tools are looked for again once the old
  // value is back.
  struct ResetOnExit {
    ~ResetOnExit() { reset_media_tools_for_testing(); }
  } reset_;
  kr::test::ScopedEnv env_;
};

}  // namespace kr::media::testing_support
