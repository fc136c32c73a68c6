#pragma once
// Helpers of the tests of join sources, channel files and merged events:
// documents from text, files written whole, a tiny screen video, and a
// snapshot of a folder tree to show that a failed operation changed nothing.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording::test {

inline core::Json parse(std::string_view text) {
  auto value = core::parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? std::move(*value) : core::Json();
}

inline void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// A 64 × 36 H.264 video of 0.5 s at 10 frames per second, without sound,
// written to `path`.
inline void write_tiny_video(const std::filesystem::path& path) {
  run_test_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=10", "-t", "0.5", "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", path.string()});
}

// Every entry under `root` by its relative path: a folder as "<folder>", a
// link as "-> target", a file as its bytes.
inline std::map<std::string, std::string> folder_tree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink())
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      tree[name] = "<folder>";
    else
      tree[name] = read_whole_file(entry.path());
  }
  return tree;
}

}  // namespace kr::recording::test
