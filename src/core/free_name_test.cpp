#include "core/free_name.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

namespace fs = std::filesystem;

TEST(FreeName, NumberedNames) {
  EXPECT_EQ(numbered_name("Take", 1, ".wav"), "Take.wav");
  EXPECT_EQ(numbered_name("Take", 2, ".wav"), "Take 2.wav");
  EXPECT_EQ(numbered_name("Take", 10, ""), "Take 10");
  EXPECT_EQ(numbered_name("My.Trip", 3, ".kestrova"), "My.Trip 3.kestrova");
}

TEST(FreeName, ClaimsTheFirstFreeNameWithoutTouchingOthers) {
  test::TempFolder temp;
  std::ofstream(temp / "Take.wav") << "mine";
  fs::create_directory(temp / "Take 2.wav");
  fs::create_symlink(temp / "nowhere", temp / "Take 3.wav");  // a dangling link is taken too

  auto claimed = claim_free_file(temp.path(), "Take", ".wav");
  ASSERT_TRUE(claimed) << claimed.error().display();
  EXPECT_EQ(claimed->path, temp / "Take 4.wav");
  ASSERT_TRUE(claimed->file.valid());
  ASSERT_TRUE(write_all(claimed->file.get(), "new"));
  ASSERT_TRUE(claimed->file.close());
  EXPECT_EQ(read_file(temp / "Take 4.wav").value(), "new");
  EXPECT_EQ(read_file(temp / "Take.wav").value(), "mine");
  EXPECT_FALSE(fs::exists(temp / "nowhere"));

  auto next = claim_free_file(temp.path(), "Take", ".wav");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->path, temp / "Take 5.wav");
  EXPECT_EQ(fs::file_size(next->path), 0u);
}

TEST(FreeName, RacingClaimsGetOneNameEach) {
  test::TempFolder temp;
  constexpr int kClaims = 16;
  std::vector<fs::path> paths(kClaims);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClaims; ++i) {
    threads.emplace_back([&, i] {
      auto claimed = claim_free_file(temp.path(), "Clip", ".mp4");
      if (claimed) paths[i] = claimed->path;
    });
  }
  for (auto& thread : threads) thread.join();
  const std::set<fs::path> distinct(paths.begin(), paths.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kClaims));
  EXPECT_EQ(distinct.count(temp / "Clip.mp4"), 1u);
  EXPECT_EQ(distinct.count(temp / ("Clip " + std::to_string(kClaims) + ".mp4")), 1u);
}

TEST(FreeName, OtherFailuresNameTheCandidate) {
  test::TempFolder temp;
  auto missing = claim_free_file(temp / "missing", "Take", ".wav");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().path(), temp / "missing" / "Take.wav");
  std::ofstream(temp / "file") << "";
  auto not_folder = claim_free_file(temp / "file", "Take", ".wav");
  ASSERT_FALSE(not_folder);
  EXPECT_EQ(not_folder.error().kind(), ProjectError::Kind::Io);
  EXPECT_EQ(not_folder.error().display(),
            "I/O error at " + (temp / "file" / "Take.wav").string() + ": Not a directory");
}

}  // namespace
}  // namespace kr::core
