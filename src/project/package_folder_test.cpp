#include "project/package_folder.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
  auto text = core::read_file(path);
  return text ? *text : "(unreadable)";
}

TEST(PackageFolder, WritesOnlyIntoAPackageThatIsThere) {
  test::TempFolder temp;
  const fs::path package = temp.path() / "Demo.kestrova";
  fs::create_directory(package);

  auto written = write_into_package(package, "assets", "credit.json", "{}");
  ASSERT_TRUE(written) << written.error().text();
  EXPECT_EQ(*written, package / "assets" / "credit.json");
  EXPECT_EQ(text_of(*written), "{}");
  // A second write replaces the file; a write without a folder lands in the
  // package folder itself.
  ASSERT_TRUE(write_into_package(package, "assets", "credit.json", "[]"));
  EXPECT_EQ(text_of(package / "assets" / "credit.json"), "[]");
  ASSERT_TRUE(write_into_package(package, "", "note.txt", "x"));
  EXPECT_EQ(text_of(package / "note.txt"), "x");

  // The package goes: nothing is made again, neither the package nor its
  // folders.
  fs::remove_all(package);
  for (const auto& result : {write_into_package(package, "assets", "credit.json", "{}"),
                             write_into_package(package, "", "note.txt", "x"),
                             package_subfolder(package, "voiceovers")}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), kPackageFolderGone);
  }
  EXPECT_FALSE(check_package_folder(package));
  EXPECT_FALSE(fs::exists(package));
}

TEST(PackageFolder, RefusesWhatIsNoFolderOrNoPlainName) {
  test::TempFolder temp;
  const fs::path package = temp.path() / "Demo.kestrova";
  fs::create_directory(package);
  std::ofstream(temp.path() / "file.kestrova") << "x";
  std::ofstream(package / "media") << "a file where a folder belongs";

  EXPECT_TRUE(check_package_folder(package));
  EXPECT_EQ(check_package_folder(temp.path() / "file.kestrova").error().text(), kPackageFolderGone);
  EXPECT_EQ(check_package_folder({}).error().text(), kPackageFolderGone);

  const auto media = package_subfolder(package, "media");
  ASSERT_FALSE(media);
  EXPECT_EQ(media.error().text(), "could not create the folder " + (package / "media").string() + ": " +
                                      std::make_error_code(std::errc::not_a_directory).message());
  EXPECT_EQ(package_subfolder(package, "../outside").error().text(), "not a plain folder name: ../outside");
  EXPECT_EQ(write_into_package(package, "assets", "a/b.txt", "x").error().text(), "not a plain file name: a/b.txt");
  EXPECT_FALSE(fs::exists(temp.path() / "outside"));
  // An existing folder is taken as it is.
  fs::create_directory(package / "assets");
  std::ofstream(package / "assets" / "keep.png") << "png";
  EXPECT_EQ(package_subfolder(package, "assets").value(), package / "assets");
  EXPECT_EQ(text_of(package / "assets" / "keep.png"), "png");
}

}  // namespace
}  // namespace kr::project
