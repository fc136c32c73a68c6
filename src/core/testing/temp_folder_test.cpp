#include "core/testing/temp_folder.hpp"
#include <fstream>
TEST(TempFolderTest, MadeFreshAndRemoved) {
  std::filesystem::path kept;
  {
    kr::test::TempFolder a, b;
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(std::filesystem::is_directory(a.path()));
    std::ofstream(a / "x.txt") << "x";
    kept = a.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}
