#include "platform/trash.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/user_folders.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

using test::read_text;
using test::write_text;

// The Path value of a .trashinfo record, decoded; fails the test when the
// record is not in the standard form.
std::string recorded_path(const fs::path& info_file) {
  const std::string text = read_text(info_file);
  std::smatch m;
  const std::regex form("\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  EXPECT_TRUE(std::regex_match(text, m, form)) << text;
  if (m.empty()) return {};
  const std::string encoded = m[1];
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += encoded[i];
    }
  }
  return decoded;
}

TEST(Trash, MovesAPackageIntoTheHomeTrashWithARestorableRecord) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path package = temp / "projects/Trip 100% é.kestrova";
  write_text(package / "project.json", "{}");

  auto moved = system_trash().move_to_trash(package);
  ASSERT_TRUE(moved) << moved.error().text();
  const fs::path trash = temp / "data/Trash";
  EXPECT_EQ(*moved, trash / "files/Trip 100% é.kestrova");
  EXPECT_FALSE(fs::exists(package));
  EXPECT_EQ(read_text(*moved / "project.json"), "{}");

  const fs::path info = trash / "info/Trip 100% é.kestrova.trashinfo";
  EXPECT_NE(read_text(info).find("Path=" + (temp / "projects").string() + "/Trip%20100%25%20%C3%A9.kestrova\n"),
            std::string::npos);
  // A file manager puts it back where the record says.
  const fs::path original = recorded_path(info);
  ASSERT_EQ(original, package.string());
  fs::rename(*moved, original);
  fs::remove(info);
  EXPECT_EQ(read_text(package / "project.json"), "{}");
}

TEST(Trash, AClashingNameGetsTheNextFreeOne) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path first = temp / "a/Trip.kestrova";
  const fs::path second = temp / "b/Trip.kestrova";
  const fs::path third = temp / "c/Trip.kestrova/";  // a trailing separator names the folder
  for (const auto& p : {first, second, third}) write_text(p / "x", p.string());
  // A leftover item without a record keeps its name too.
  const fs::path trash = temp / "data/Trash";
  write_text(trash / "files/Trip.3.kestrova/x", "old");

  ASSERT_TRUE(system_trash().move_to_trash(first));
  auto again = system_trash().move_to_trash(second);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(*again, trash / "files/Trip.2.kestrova");
  auto third_moved = system_trash().move_to_trash(third);
  ASSERT_TRUE(third_moved) << third_moved.error().text();
  EXPECT_EQ(*third_moved, trash / "files/Trip.4.kestrova");

  EXPECT_EQ(recorded_path(trash / "info/Trip.kestrova.trashinfo"), first.string());
  EXPECT_EQ(recorded_path(trash / "info/Trip.2.kestrova.trashinfo"), second.string());
  EXPECT_EQ(recorded_path(trash / "info/Trip.4.kestrova.trashinfo"), third.parent_path().string());
  EXPECT_FALSE(fs::exists(trash / "info/Trip.3.kestrova.trashinfo"));
  EXPECT_EQ(read_text(trash / "files/Trip.2.kestrova/x"), second.string());
  EXPECT_EQ(read_text(trash / "files/Trip.3.kestrova/x"), "old");
}

TEST(Trash, ALinkIsMovedAndWhatItPointsToStays) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  write_text(temp / "real/Trip.kestrova/x", "kept");
  fs::create_directories(temp / "links");
  fs::create_directory_symlink(temp / "real/Trip.kestrova", temp / "links/Trip.kestrova");

  auto moved = system_trash().move_to_trash(temp / "links/Trip.kestrova");
  ASSERT_TRUE(moved) << moved.error().text();
  EXPECT_TRUE(fs::is_symlink(*moved));
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "links/Trip.kestrova")));
  EXPECT_EQ(read_text(temp / "real/Trip.kestrova/x"), "kept");
}

TEST(Trash, AnotherFileSystemUsesItsOwnTrash) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  struct stat shm {}, home {};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(temp.path().c_str(), &home) != 0 || shm.st_dev == home.st_dev)
    GTEST_SKIP() << "/dev/shm is not a file system of its own here";

  const std::string folder_name = "kr-trash-test-" + std::to_string(::getpid());
  const fs::path folder = fs::path("/dev/shm") / folder_name;
  write_text(folder / "Clip 1.kestrova/x", "on shm");

  auto moved = system_trash().move_to_trash(folder / "Clip 1.kestrova");
  const fs::path trash = fs::path("/dev/shm") / (".Trash-" + std::to_string(::getuid()));
  ASSERT_TRUE(moved) << moved.error().text();
  EXPECT_EQ(moved->parent_path(), trash / "files");
  EXPECT_EQ(read_text(*moved / "x"), "on shm");
  // Paths in a volume's own Trash are relative to the volume's top.
  EXPECT_EQ(recorded_path(trash / "info" / (moved->filename().string() + ".trashinfo")),
            folder_name + "/Clip 1.kestrova");
  EXPECT_FALSE(fs::exists(temp / "data/Trash/files"));
  EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);

  std::error_code ignored;
  fs::remove_all(*moved, ignored);
  fs::remove(trash / "info" / (moved->filename().string() + ".trashinfo"), ignored);
  fs::remove_all(folder, ignored);
  for (const char* part : {"files", "info", ""}) fs::remove(trash / part, ignored);  // only when empty
}

TEST(Trash, FailuresLeaveTheItemWhereItIs) {
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  const fs::path missing = temp / "gone.kestrova";
  auto gone = system_trash().move_to_trash(missing);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text(), "cannot move to the Trash (No such file or directory for " + missing.string() + ")");

  auto relative = system_trash().move_to_trash("Trip.kestrova");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().text(), "cannot move to the Trash (not an absolute path for Trip.kestrova)");

  // The Trash's "files" folder is a file: nothing moves and no record stays.
  const fs::path package = temp / "Trip.kestrova";
  write_text(package / "x", "here");
  write_text(temp / "data/Trash/files", "not a folder");
  auto blocked = system_trash().move_to_trash(package);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().text(), "cannot move to the Trash (Not a directory for " + package.string() + ")");
  EXPECT_EQ(read_text(package / "x"), "here");
  EXPECT_FALSE(fs::exists(temp / "data/Trash/info/Trip.kestrova.trashinfo"));
}

}  // namespace
}  // namespace kr::platform
