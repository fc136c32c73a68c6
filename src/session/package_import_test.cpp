#include "session/package_import.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

class ImportOtherPackage : public ::testing::Test {
 protected:
  fs::path package(const fs::path& folder) {
    kr::test::write_text(folder / "project.json", "{}");
    kr::test::write_text(folder / "recording" / "metadata.json", "{}");
    return folder;
  }
  Result<fs::path, SessionError> import(const fs::path& path) {
    return import_ruzadevoridi_package(path, progress_, projects_);
  }

  kr::test::TempFolder dir_{"kr_import_other"};
  fs::path projects_ = dir_.path() / "Kestrova Projects";
  project::ImportProgress progress_;
};

TEST_F(ImportOtherPackage, CopiesFromElsewhere) {
  const fs::path source = package(dir_.path() / "Downloads" / "Demo.ruzadevoridi");
  auto first = import(source);
  ASSERT_TRUE(first) << first.error().chain();
  EXPECT_EQ(*first, projects_ / "Demo.kestrova");
  EXPECT_TRUE(fs::exists(projects_ / "Demo.kestrova" / "recording" / "metadata.json"));
  EXPECT_TRUE(fs::exists(source / "project.json")) << "the source stays";

  auto second = import(source);
  ASSERT_TRUE(second) << second.error().chain();
  EXPECT_EQ(*second, projects_ / "Demo 2.kestrova");
}

TEST_F(ImportOtherPackage, RenamesInPlace) {
  package(projects_ / "Demo.ruzadevoridi");
  fs::create_directories(projects_ / "Demo.kestrova");
  // Spelled with a trailing separator: still the projects folder.
  auto renamed = import(projects_ / "Demo.ruzadevoridi" / "");
  ASSERT_TRUE(renamed) << renamed.error().chain();
  EXPECT_EQ(*renamed, projects_ / "Demo 2.kestrova");
  EXPECT_TRUE(fs::exists(projects_ / "Demo 2.kestrova" / "project.json"));
  EXPECT_FALSE(fs::exists(projects_ / "Demo.ruzadevoridi"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(projects_)) ++entries;
  EXPECT_EQ(entries, 2u) << "nothing was copied";
}

TEST_F(ImportOtherPackage, OtherPathsComeBackUnchanged) {
  for (const fs::path& path : {dir_.path() / "Demo.RuzadeVoridi", dir_.path() / "Demo.kestrova",
                               dir_.path() / ".ruzadevoridi", dir_.path() / "clip.mp4"}) {
    package(path);
    auto same = import(path);
    ASSERT_TRUE(same) << path;
    EXPECT_EQ(*same, path);
  }
  for (const fs::path& path : {fs::path(".."), fs::path(".")}) EXPECT_EQ(import(path).value(), path);
  EXPECT_FALSE(fs::exists(projects_)) << "the disk was not touched";
}

TEST_F(ImportOtherPackage, FolderWithoutProjectFails) {
  const fs::path source = dir_.path() / "Downloads" / "Demo.ruzadevoridi";
  fs::create_directories(source / "recording");
  auto failed = import(source);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().contexts().front(), "importing " + source.string());
  ASSERT_TRUE(failed.error().project_error());
  EXPECT_EQ(failed.error().project_error()->kind(), core::ProjectError::Kind::NotAPackage);
  EXPECT_FALSE(fs::exists(projects_ / "Demo.kestrova"));
}

}  // namespace
}  // namespace kr::session
