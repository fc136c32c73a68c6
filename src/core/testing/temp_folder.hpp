#pragma once
// The one temporary-folder helper every test uses: a fresh folder under the
// test temporary folder, named after the running test, removed at the end.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace kr::test {

class TempFolder {
 public:
  // `stem` starts the folder's name; the running test's name, the process id
  // and a per-process counter follow, so parallel tests never share a folder.
  explicit TempFolder(std::string_view stem = "kr") {
    static std::atomic<unsigned> counter{0};
    std::string name(stem);
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
      name += "-";
      name += info->test_suite_name();
      name += "-";
      name += info->name();
    }
    for (char& c : name) {
      if (c == '/' || c == '\\' || c == ' ') c = '_';
    }
    name += "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    path_ = std::filesystem::path(::testing::TempDir()) / name;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace kr::test
