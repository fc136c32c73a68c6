#include "project/package/import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/package/package_files.hpp"
#include "project/package/package_test_support.hpp"

namespace kr::project {
namespace {

using testing::read_text;
using testing::snapshot;
using kr::test::TempFolder;
namespace fs = std::filesystem;
using testing::write_text;

TEST(UniquePackagePath, FirstFreeName) {
  TempFolder temp;
  const fs::path& dir = temp.path();
  EXPECT_EQ(unique_package_path(dir, "Demo"), dir / "Demo.kestrova");
  fs::create_directories(dir / "Demo.kestrova");
  fs::create_directories(dir / "Demo 2.kestrova");
  EXPECT_EQ(unique_package_path(dir, "Demo"), dir / "Demo 3.kestrova");
  write_text(dir / "Plain.kestrova", "a file takes the name too");
  EXPECT_EQ(unique_package_path(dir, "Plain"), dir / "Plain 2.kestrova");
  EXPECT_FALSE(fs::exists(dir / "Plain 2.kestrova"));
}

TEST(ImportPackage, NamesComeFromTheSourceFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/Trip.ruzadevoridi", "Trip"}, {"/a/My.Trip.kestrova", "My.Trip"},
      {"/a/Trip.ruzadevoridi/", "Trip"}, {"/a/Trip.ruzadevoridi/.", "Trip"},
      {"/a/.hidden", ".hidden"},       {"/a/plain", "plain"},
      {"/a/..", "Imported"},           {"/", "Imported"},
      {"/a/B\xffxx.k", "B\xef\xbf\xbdxx"},
  };
  for (const auto& [source, name] : cases) EXPECT_EQ(imported_package_name(source), name) << source;
}

TEST(ImportPackage, CopiesAForeignPackageUnderAFreeName) {
  TempFolder temp;
  const fs::path source = testing::copy_fixture_package(temp.path(), "Trip.ruzadevoridi");
  write_text(source / ".hidden", "h");
  write_text(source / "recording/deep/take.wav", std::string(5000, 'w'));
  ::chmod((source / "recording/deep/take.wav").c_str(), 0444);
  const fs::path projects = temp.path() / "Projects";
  fs::create_directories(projects / "Trip.kestrova");  // taken

  ImportProgress progress;
  auto imported = import_package(source, projects, progress);
  ASSERT_TRUE(imported) << imported.error().display();
  EXPECT_EQ(imported->path, projects / "Trip 2.kestrova");
  EXPECT_TRUE(imported->skipped.empty());
  EXPECT_EQ(snapshot(imported->path), snapshot(source));
  EXPECT_EQ(progress.bytes.total(), directory_size(source));
  EXPECT_EQ(progress.bytes.done(), progress.bytes.total());
  // Imported files can be written, so the package can be saved. The
  // recording, which holds what was typed, is the user's alone however open
  // the source was; the rest keeps the source's bits.
  const auto mode_of = [](const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  };
  ::chmod((source / "recording").c_str(), 0755);
  ::chmod((source / "recording/deep").c_str(), 0755);
  ::chmod((source / ".hidden").c_str(), 0644);
  auto again = import_package(source, projects, progress);
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ(mode_of(again->path / "recording/deep/take.wav"), 0600u);
  EXPECT_EQ(mode_of(again->path / "recording/deep"), 0700u);
  EXPECT_EQ(mode_of(again->path / "recording"), 0700u);
  EXPECT_EQ(mode_of(again->path / ".hidden"), 0644u);
  fs::remove_all(again->path);
  EXPECT_TRUE(is_project_package(imported->path));
  // Nothing but the two packages is left in the projects folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(projects)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Trip 2.kestrova", "Trip.kestrova"}));
}

TEST(ImportPackage, RefusesWhatIsNoPackageAndCreatesNothing) {
  TempFolder temp;
  fs::create_directories(temp.path() / "NoProject.ruzadevoridi/data");
  const fs::path projects = temp.path() / "Projects";
  ImportProgress progress;
  auto imported = import_package(temp.path() / "NoProject.ruzadevoridi", projects, progress);
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().display(),
            "not a project package: " + (temp.path() / "NoProject.ruzadevoridi").string());
  EXPECT_FALSE(fs::exists(projects));
}

TEST(ImportPackage, CancelledDuringALargeFileLeavesNothingBehind) {
  TempFolder temp;
  const fs::path source = testing::copy_fixture_package(temp.path(), "Big.kestrova");
  constexpr std::size_t kSize = 24u << 20;  // six chunks
  write_text(source / "recording/screen.mp4", std::string(kSize, 'v'));
  const fs::path projects = temp.path() / "Projects";
  // The import's hidden folder gets the first identifier of a known source;
  // the copy of the large file is made to land in a pipe that this test
  // drains, so the cancel comes while that file is being copied.
  const fs::path pipe = projects / ".import-0123456789/recording/screen.mp4";
  fs::create_directories(pipe.parent_path());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);

  ImportProgress progress;
  Result<ImportedPackage, core::ProjectError> imported = fail(core::ProjectError::cancelled());
  std::thread worker([&] {
    core::ScopedIdSource ids(core::sequential_id_source());
    imported = import_package(source, projects, progress);
    // Should the copy never have opened the pipe, this ends the wait below.
    const int unblock = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) ::close(unblock);
  });
  std::ifstream copy(pipe, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  std::size_t drained = 0;
  while (copy.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || copy.gcount() > 0) {
    drained += static_cast<std::size_t>(copy.gcount());
    if (drained >= (4u << 20)) progress.cancel.cancel();  // the first chunk is through
  }
  worker.join();
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().display(), "cancelled");
  EXPECT_LT(drained, kSize);
  EXPECT_GT(progress.bytes.done(), 0u);
  EXPECT_LT(progress.bytes.done(), progress.bytes.total());
  EXPECT_TRUE(fs::is_empty(projects));
}

TEST(ImportPackage, LinksAndSpecialFilesAreLeftOutByName) {
  test::TempFolder temp;
  const fs::path source = testing::copy_fixture_package(temp.path(), "Trip.kestrova");
  test::write_text(temp / "outside.txt", "secret");
  fs::create_symlink(temp / "outside.txt", source / "data/outside.json");
  fs::create_directory_symlink(temp.path(), source / "recording");
  ASSERT_EQ(::mkfifo((source / "meta.tmp").c_str(), 0644), 0);

  ImportProgress progress;
  auto imported = import_package(source, temp / "Projects", progress);
  ASSERT_TRUE(imported) << imported.error().display();
  std::vector<std::string> skipped = imported->skipped;
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped, (std::vector<std::string>{"data/outside.json", "meta.tmp", "recording"}));
  for (const std::string& name : skipped)
    EXPECT_EQ(fs::symlink_status(imported->path / name).type(), fs::file_type::not_found) << name;
}

TEST(ImportPackage, ADanglingLinkTakesItsName) {
  test::TempFolder temp;
  const fs::path source = testing::copy_fixture_package(temp.path(), "Trip.ruzadevoridi");
  const fs::path projects = temp / "Projects";
  fs::create_directories(projects);
  fs::create_symlink(temp / "gone", projects / "Trip.kestrova");
  EXPECT_EQ(unique_package_path(projects, "Trip"), projects / "Trip 2.kestrova");

  ImportProgress progress;
  auto imported = import_package(source, projects, progress);
  ASSERT_TRUE(imported) << imported.error().display();
  EXPECT_EQ(imported->path, projects / "Trip 2.kestrova");
  EXPECT_EQ(fs::symlink_status(projects / "Trip.kestrova").type(), fs::file_type::symlink);
}

}  // namespace
}  // namespace kr::project
