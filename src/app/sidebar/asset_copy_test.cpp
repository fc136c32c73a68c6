#include "app/sidebar/asset_copy.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

TEST(AssetCopy, CopiesReplacesAndKeepsWhatItCannotReplace) {
  test::TempFolder dir;
  const fs::path package = dir.path() / "Trip.kestrova";
  fs::create_directories(package);
  const fs::path picture = dir.path() / "sky.png";
  test::write_text(picture, "first");

  auto copied = copy_into_assets(package, picture);
  ASSERT_TRUE(copied.has_value()) << copied.error().text();
  EXPECT_EQ(*copied, "sky.png");
  EXPECT_EQ(test::read_text(package / "assets" / "sky.png"), "first");
  // A file of the same name replaces the asset.
  test::write_text(picture, "second");
  ASSERT_TRUE(copy_into_assets(package, picture).has_value());
  EXPECT_EQ(test::read_text(package / "assets" / "sky.png"), "second");
  // The package's own asset chosen again stays whole.
  ASSERT_TRUE(copy_into_assets(package, package / "assets" / "sky.png").has_value());
  EXPECT_EQ(test::read_text(package / "assets" / "sky.png"), "second");

  // A folder where the asset would go is left as it is.
  fs::create_directories(package / "assets" / "busy.png" / "inside");
  const fs::path busy = dir.path() / "busy.png";
  test::write_text(busy, "picture");
  EXPECT_FALSE(copy_into_assets(package, busy).has_value());
  EXPECT_TRUE(fs::is_directory(package / "assets" / "busy.png" / "inside"));

  // A source that cannot be read writes nothing.
  EXPECT_FALSE(copy_into_assets(package, dir.path() / "missing.png").has_value());
  EXPECT_FALSE(fs::exists(package / "assets" / "missing.png"));
}

TEST(AssetCopy, AGonePackageIsNotMadeAgain) {
  test::TempFolder dir;
  const fs::path picture = dir.path() / "sky.png";
  test::write_text(picture, "first");
  const fs::path package = dir.path() / "Gone.kestrova";
  auto copied = copy_into_assets(package, picture);
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error().text(), "the project folder no longer exists");
  EXPECT_FALSE(fs::exists(package));
}

}  // namespace
}  // namespace kr::app
