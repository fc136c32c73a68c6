#pragma once
// Helpers shared by the recording tests.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "recording/ffmpeg_tools.hpp"

namespace kr::recording::test {

// Sets (or, with nullopt, removes) an environment variable for the scope and
// makes the recording tools look for ffmpeg, ffprobe and the encoder again,
// before and after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    apply(value);
  }
  ~ScopedEnv() { apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::string>& value) {
    if (value) ::setenv(name_.c_str(), value->c_str(), 1);
    else ::unsetenv(name_.c_str());
    reset_recording_tools_for_testing();
  }
  std::string name_;
  std::optional<std::string> old_;
};

inline std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kr::recording::test
