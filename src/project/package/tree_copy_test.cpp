#include "project/package/tree_copy.hpp"

#include <sys/stat.h>

#include <map>
#include <set>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "project/package/package_test_support.hpp"

namespace kr::project {
namespace {

using testing::read_text;
using testing::snapshot;
using kr::test::TempFolder;
namespace fs = std::filesystem;
using testing::write_text;

TEST(CopyDirRecursive, LinksAndSpecialFilesAreNotFollowed) {
  TempFolder temp;
  const fs::path source = temp.path() / "source";
  write_text(source / "real.txt", "real");
  write_text(temp.path() / "outside.txt", "secret");
  fs::create_directory_symlink(source, source / "loop");
  fs::create_symlink(temp.path() / "outside.txt", source / "outside-link.txt");
  ASSERT_EQ(::mkfifo((source / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(directory_size(source), 4u);

  ImportProgress progress;
  ASSERT_TRUE(copy_dir_recursive(source, temp.path() / "copy", progress));
  EXPECT_EQ(snapshot(temp.path() / "copy"), (std::map<std::string, std::string>{{"real.txt", "real"}}));

  // A destination inside the source would copy itself without end.
  auto inside = copy_dir_recursive(source, source / "sub" / "copy", progress);
  ASSERT_FALSE(inside);
  EXPECT_EQ(inside.error().path(), source / "sub" / "copy");
  EXPECT_FALSE(fs::exists(source / "sub"));
}

// A private recording stays private in its copy: folders and files keep
// their permission bits (the owner may always write, so the copy can be
// saved), and no file is open to others while it fills.
TEST(CopyDirRecursive, CopiesKeepPermissionBits) {
  TempFolder temp;
  const fs::path source = temp.path() / "source";
  write_text(source / "recording" / "keystrokes-0.json", "[]");
  write_text(source / "recording" / "cursors" / "arrow.png", "png");
  write_text(source / "project.json", "{}");
  const std::pair<const char*, unsigned> modes[] = {
      {"", 0755}, {"recording", 0700}, {"recording/cursors", 0700}, {"recording/keystrokes-0.json", 0600},
      {"recording/cursors/arrow.png", 0400}, {"project.json", 0644}};
  for (const auto& [name, mode] : modes) ASSERT_EQ(::chmod((source / name).c_str(), mode), 0) << name;

  ImportProgress progress;
  const fs::path copy = temp.path() / "copy";
  ASSERT_TRUE(copy_dir_recursive(source, copy, progress));
  for (const auto& [name, mode] : modes) {
    struct stat st {};
    ASSERT_EQ(::lstat((copy / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, mode | S_IWUSR) << name;
  }
}

TEST(CopyDirRecursive, FailuresNameThePath) {
  TempFolder temp;
  const fs::path source = temp.path() / "source";
  write_text(source / "a/file", "x");
  ImportProgress progress;
  // A file stands where the copy's folder must go.
  write_text(temp.path() / "blocked", "");
  auto blocked = copy_dir_recursive(source, temp.path() / "blocked", progress);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().path(), temp.path() / "blocked");
  // A folder stands where a file must go.
  fs::create_directories(temp.path() / "copy/a/file/x");
  auto clash = copy_dir_recursive(source, temp.path() / "copy", progress);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().path(), temp.path() / "copy/a/file");
  // The source cannot be listed.
  auto missing = copy_dir_recursive(temp.path() / "missing", temp.path() / "copy2", progress);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().path(), temp.path() / "missing");
  EXPECT_EQ(directory_size(temp.path() / "missing"), 0u);
}

TEST(CopyFileCreatingParent, CreatesFoldersAndReplaces) {
  TempFolder temp;
  write_text(temp.path() / "take.wav", "new");
  const fs::path target = temp.path() / "pkg/voiceovers/take.wav";
  ASSERT_TRUE(copy_file_creating_parent(temp.path() / "take.wav", target));
  write_text(temp.path() / "take.wav", "newer");
  ASSERT_TRUE(copy_file_creating_parent(temp.path() / "take.wav", target));
  EXPECT_EQ(read_text(target), "newer");

  write_text(temp.path() / "file", "");
  auto parent = copy_file_creating_parent(temp.path() / "take.wav", temp.path() / "file/x/take.wav");
  ASSERT_FALSE(parent);
  EXPECT_EQ(parent.error().path(), temp.path() / "file/x");
  auto missing = copy_file_creating_parent(temp.path() / "nope.wav", target);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().path(), target);
}

}  // namespace
}  // namespace kr::project

namespace kr::project {
namespace {

TEST(PlaceIncomingFile, KeepsTheBytesThereAndNeverReplaces) {
  kr::test::TempFolder temp;
  const fs::path folder = temp.path() / "assets";
  const fs::path incoming = temp.path() / "in" / "photo.png";
  testing::write_text(incoming, "new");
  testing::write_text(folder / "other.png", "x");
  struct Case {
    std::string name;
    std::map<std::string, std::string> there;  // files in the folder
    std::set<std::string> taken;
    IncomingPlacement expected;
  };
  const std::vector<Case> cases = {
      {"a free name", {}, {}, {"photo.png", true}},
      {"the same bytes under the name", {{"photo.png", "new"}}, {}, {"photo.png", false}},
      {"other bytes under the name", {{"photo.png", "old"}}, {}, {"photo 2.png", true}},
      {"the same bytes under a later name", {{"photo.png", "old"}, {"photo 2.png", "new"}}, {}, {"photo 2.png", false}},
      {"a name about to be used", {{"photo.png", "old"}}, {"photo 2.png"}, {"photo 3.png", true}},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    for (const auto& [name, text] : c.there) testing::write_text(folder / name, text);
    const IncomingPlacement placed = place_incoming_file(incoming, "photo.png", folder, c.taken);
    EXPECT_EQ(placed.name, c.expected.name) << c.name;
    EXPECT_EQ(placed.copy, c.expected.copy) << c.name;
  }
  // A link holds its name even when it leads to the same bytes; a name
  // without an extension is numbered at its end.
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::create_symlink(incoming, folder / "photo.png");
  EXPECT_EQ(place_incoming_file(incoming, "photo.png", folder).name, "photo 2.png");
  testing::write_text(folder / ".notes", "old");
  EXPECT_EQ(place_incoming_file(incoming, ".notes", folder).name, ".notes 2");
}

}  // namespace
}  // namespace kr::project
