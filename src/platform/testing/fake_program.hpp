#pragma once
// Stand-ins for outside programs in tests: a small shell script under a
// program's name in a folder that the test puts on PATH.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "core/testing/watched.hpp"

namespace kr::test {

// Writes an executable "/bin/sh" script `name` with `body` into `folder`
// (made when missing) and returns its path. Tests often put only `folder` on
// PATH, so the body names other programs by their full paths.
inline std::filesystem::path write_fake_program(const std::filesystem::path& folder, const std::string& name,
                                                const std::string& body) {
  std::filesystem::create_directories(folder);
  const auto path = folder / name;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\n" << body << "\n";
  }
  ::chmod(path.c_str(), 0755);
  return path;
}

// A script line that writes every argument of the script, one per line, to
// `file`, complete or not at all (written beside it, then renamed).
inline std::string record_arguments_to(const std::filesystem::path& file) {
  const std::string target = "'" + file.string() + "'";
  return "printf '%s\\n' \"$@\" > " + target + ".part && /bin/mv " + target + ".part " + target;
}

// The text of `file` once it exists, waiting at most `limit`.
inline std::optional<std::string> wait_for_file(const std::filesystem::path& file,
                                                std::chrono::milliseconds limit = kEventWaitLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(file, std::ios::binary);
    if (in) return std::string(std::istreambuf_iterator<char>(in), {});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace kr::test
