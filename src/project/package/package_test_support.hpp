#pragma once
// Helpers for the package tests: the fixture package, and snapshots of a
// folder's files.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project::testing {

namespace fs = std::filesystem;

inline const fs::path kFixturePackage = fs::path(KR_SOURCE_DIR) / "tests/fixtures/project/Demo.kestrova";

// A copy of the fixture package at `folder / name`.
inline fs::path copy_fixture_package(const fs::path& folder, std::string_view name = "Demo.kestrova") {
  const fs::path target = folder / name;
  fs::copy(kFixturePackage, target, fs::copy_options::recursive);
  return target;
}

// Every regular file below `folder` (relative path -> content) and every
// folder (relative path -> "<dir>").
inline std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).string();
    files[relative] = entry.is_directory() ? "<dir>" : read_text(entry.path());
  }
  return files;
}

}  // namespace kr::project::testing
