#include "library/music/music_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::library::music_detail {
namespace {

namespace fs = std::filesystem;

std::size_t entry_count(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(MusicTempFile, AnAbandonedFileLeavesNothing) {
  test::TempFolder folder;
  {
    auto temp = temp_file_beside(folder / "song.mp3");
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->temp_path().parent_path(), folder.path());
    ASSERT_TRUE(temp->write("half a copy"));
    EXPECT_EQ(entry_count(folder.path()), 1u);
  }
  EXPECT_EQ(entry_count(folder.path()), 0u);

  auto missing = temp_file_beside(folder / "song.mp3");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->copy_from(folder / "no-such-source.mp3"));
}

TEST(MusicTempFile, TwoTemporaryFilesNeverShareAName) {
  test::TempFolder folder;
  auto a = temp_file_beside(folder / "music-library.json");
  auto b = temp_file_beside(folder / "music-library.json");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->temp_path(), b->temp_path());
  EXPECT_TRUE(a->temp_path().filename().string().ends_with(".part"));
}

TEST(MusicTempFile, ClaimingNeverReplacesATakenName) {
  test::TempFolder folder;
  std::ofstream(folder / "taken.mp3") << "first";
  fs::create_directory(folder / "folder.mp3");
  auto temp = temp_file_beside(folder / "taken.mp3");
  ASSERT_TRUE(temp);
  ASSERT_TRUE(temp->write("second"));
  ASSERT_TRUE(temp->finish());

  EXPECT_EQ(temp->claim(folder / "taken.mp3"), false);
  EXPECT_EQ(temp->claim(folder / "folder.mp3"), false);
  EXPECT_EQ(*core::read_file(folder / "taken.mp3"), "first");
  EXPECT_EQ(temp->claim(folder / "free.mp3"), true);
  EXPECT_EQ(*core::read_file(folder / "free.mp3"), "second");
  EXPECT_EQ(entry_count(folder.path()), 3u);
}

TEST(MusicTempFile, WriteTimesInNanoseconds) {
  test::TempFolder folder;
  std::ofstream(folder / "f") << "x";
  const timespec times[2] = {{5, 7}, {5, 7}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "f").c_str(), times, 0), 0);
  EXPECT_EQ(file_write_time(folder / "f"), 5'000'000'007);
  EXPECT_FALSE(file_write_time(folder / "none"));
}

}  // namespace
}  // namespace kr::library::music_detail
