#pragma once
// Helpers shared by the recording tests.

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "media/media_test_support.hpp"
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

}  // namespace kr::recording::test
