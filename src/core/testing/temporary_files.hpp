#pragma once
// The temporary files a safe write may leave in a folder, for tests that
// check none is left.

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kr::test {

// The names of the entries of `folder` (not below it) that end in ".tmp",
// sorted; none when it cannot be listed.
inline std::vector<std::string> temporary_files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.ends_with(".tmp")) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kr::test
