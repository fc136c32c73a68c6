#include "core/files.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  test::TempFolder temp_;
  const fs::path& dir_ = temp_.path();
};

TEST(AtomicWrite, TemporaryNames) {
  EXPECT_EQ(atomic_write_temp_path("/p/project.json"), fs::path("/p/project.tmp"));
  EXPECT_EQ(atomic_write_temp_path("/p/recording-markers.json"), fs::path("/p/recording-markers.tmp"));
  EXPECT_EQ(atomic_write_temp_path("/p/data"), fs::path("/p/data.tmp"));
  EXPECT_EQ(atomic_write_temp_path("/p/.hidden"), fs::path("/p/.hidden.tmp"));
  EXPECT_EQ(atomic_write_temp_path("/p/a.b.c"), fs::path("/p/a.b.tmp"));
  EXPECT_EQ(atomic_write_temp_path("/p/x.tmp"), fs::path("/p/x.tmp.tmp"));
}

TEST_F(FilesTest, AtomicWriteReplacesTheTarget) {
  const fs::path target = dir_ / "project.json";
  ASSERT_TRUE(atomic_write(target, "old"));
  ASSERT_TRUE(atomic_write(target, "new contents"));
  EXPECT_EQ(read_file(target).value(), "new contents");
  EXPECT_FALSE(fs::exists(dir_ / "project.tmp"));
  // A target already named *.tmp is written through another name.
  ASSERT_TRUE(atomic_write(dir_ / "odd.tmp", "x"));
  EXPECT_EQ(read_file(dir_ / "odd.tmp").value(), "x");
}

TEST_F(FilesTest, AtomicWriteFailuresNameThePath) {
  // The folder does not exist: the temporary file cannot be created.
  auto missing = atomic_write(dir_ / "nope" / "meta.json", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ProjectError::Kind::Io);
  EXPECT_EQ(missing.error().path(), dir_ / "nope" / "meta.tmp");

  // A non-empty folder stands where the file must go: the rename fails, the
  // folder is untouched and the complete temporary file stays beside it.
  const fs::path target = dir_ / "project.json";
  fs::create_directories(target / "child");
  auto blocked = atomic_write(target, "complete");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().path(), target);
  EXPECT_TRUE(fs::is_directory(target / "child"));
  EXPECT_EQ(read_file(dir_ / "project.tmp").value(), "complete");
  EXPECT_EQ(blocked.error().display().rfind("I/O error at " + target.string() + ": ", 0), 0u);
}

TEST_F(FilesTest, ReadFileErrors) {
  EXPECT_EQ(read_file(dir_ / "missing").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(read_file(dir_).error(), std::errc::is_a_directory);
}

TEST(ConfinedPaths, HostileNames) {
  const fs::path folder = "/pkg";
  struct Case {
    const char* name;
    bool plain;
  };
  const Case cases[] = {
      {"take.wav", true},      {"name with spaces.mp4", true}, {".hidden", true},
      {"..", false},           {".", false},                  {"", false},
      {"../x", false},         {"a/b", false},                {"a\\b", false},
      {"..\\..\\x", false},    {"/etc/passwd", false},        {"\\\\server\\share", false},
      {"C:", false},           {"c:evil", false},             {"C:\\x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_plain_name(c.name), c.plain) << c.name;
    EXPECT_EQ(join_confined(folder, c.name).has_value(), c.plain) << c.name;
  }
  EXPECT_FALSE(is_plain_name(std::string_view("a\0b", 3)));
  EXPECT_EQ(join_confined(folder, "take.wav").value(), fs::path("/pkg/take.wav"));
  EXPECT_EQ(join_confined(folder, "../x").error().message,
            "The name \"../x\" does not stay inside the folder /pkg.");
}

TEST(ConfinedPaths, RelativePaths) {
  const fs::path folder = "/pkg";
  EXPECT_EQ(join_confined_relative(folder, "media/ab12-name.mp4").value(), fs::path("/pkg/media/ab12-name.mp4"));
  EXPECT_EQ(join_confined_relative(folder, "media\\x.png").value(), fs::path("/pkg/media/x.png"));
  EXPECT_EQ(join_confined_relative(folder, "./media//x.png").value(), fs::path("/pkg/media/x.png"));
  for (const char* bad : {"", "/abs", "\\abs", "C:\\x", "media/../../x", "..", "./", "a/C:b"})
    EXPECT_FALSE(join_confined_relative(folder, bad)) << bad;
}

}  // namespace
}  // namespace kr::core
