#include "core/private_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A umask of 0 for the test, so that the modes seen are the ones asked for.
struct OpenUmask {
  mode_t old = ::umask(0);
  ~OpenUmask() { ::umask(old); }
};

TEST(PrivateFiles, NewFoldersAreTheOwnersAloneAndAnOpenOneIsClosed) {
  test::TempFolder temp;
  const OpenUmask umask;
  const fs::path deep = temp.path() / "Recordings" / "Display 1";
  ASSERT_TRUE(create_private_folders(deep));
  EXPECT_EQ(mode_of(temp.path() / "Recordings"), 0700u);
  EXPECT_EQ(mode_of(deep), 0700u);

  // A folder an earlier version made open to everyone.
  const fs::path open = temp.path() / "Open";
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  ASSERT_TRUE(create_private_folders(open));
  EXPECT_EQ(mode_of(open), 0700u);

  // A file in the way is said, not taken for a folder.
  test::write_text(temp.path() / "file", "x");
  const auto blocked = create_private_folders(temp.path() / "file" / "below");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), std::errc::not_a_directory);
}

TEST(PrivateFiles, ATreeBecomesPrivateWithoutFollowingLinks) {
  test::TempFolder temp;
  const OpenUmask umask;
  const fs::path tree = temp.path() / "recording";
  test::write_text(tree / "keystrokes-0.json", "[]");
  test::write_text(tree / "cursors" / "arrow.png", "png");
  test::write_text(temp.path() / "outside.txt", "not ours");
  fs::create_symlink(temp.path() / "outside.txt", tree / "link.txt");
  for (const fs::path& path : {tree, tree / "cursors"}) fs::permissions(path, fs::perms(0755));
  for (const fs::path& path : {tree / "keystrokes-0.json", tree / "cursors" / "arrow.png", temp.path() / "outside.txt"})
    fs::permissions(path, fs::perms(0644));
  fs::permissions(tree / "cursors" / "arrow.png", fs::perms(0754));

  ASSERT_TRUE(make_tree_private(tree));
  EXPECT_EQ(mode_of(tree), 0700u);
  EXPECT_EQ(mode_of(tree / "cursors"), 0700u);
  EXPECT_EQ(mode_of(tree / "keystrokes-0.json"), 0600u);
  EXPECT_EQ(mode_of(tree / "cursors" / "arrow.png"), 0700u);  // the owner's bits stay
  EXPECT_EQ(mode_of(temp.path() / "outside.txt"), 0644u);
}

TEST(PrivateFiles, UniqueFoldersAreNewPrivateAndDiffer) {
  test::TempFolder temp;
  const OpenUmask umask;
  auto first = make_unique_private_folder("kestrova-audio", temp.path());
  auto second = make_unique_private_folder("kestrova-audio", temp.path());
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  for (const fs::path& folder : {*first, *second}) {
    EXPECT_EQ(folder.parent_path(), temp.path());
    EXPECT_TRUE(folder.filename().string().starts_with("kestrova-audio-")) << folder;
    EXPECT_EQ(folder.filename().string().size(), std::string("kestrova-audio-XXXXXX").size());
    EXPECT_EQ(mode_of(folder), 0700u);
  }
  EXPECT_FALSE(make_unique_private_folder("kr", temp.path() / "missing"));
}

}  // namespace
}  // namespace kr::core
