#include "media/chapters_metadata.hpp"

#include <sys/stat.h>

#include <limits>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "media/media_test_support.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;
using kr::test::TempFolder;

TEST(ChapterMetadata, TextOfTwoChapters) {
  const EncoderChapter chapters[] = {{0, "Intro"}, {5000, "A=B"}};
  EXPECT_EQ(chapter_metadata_text(chapters, chapters_end_ms(chapters, 12000.0)),
            ";FFMETADATA1\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=5000\ntitle=Intro\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=5000\nEND=12000\ntitle=A\\=B\n");
}

TEST(ChapterMetadata, EndsOfChapters) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const EncoderChapter single[] = {{3000, "Only"}};
  EXPECT_EQ(chapters_end_ms(single, std::nullopt), 4000);
  EXPECT_EQ(chapter_metadata_text(single, chapters_end_ms(single, std::nullopt)),
            ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=4000\ntitle=Only\n");

  // Equal starts, a rounded start, an end before the start, not-a-number.
  const EncoderChapter odd[] = {{1000, "a"}, {1000, "b"}, {2000.5, "c"}, {nan, "d"}};
  EXPECT_EQ(chapter_metadata_text(odd, 1500),
            ";FFMETADATA1\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=1001\ntitle=a\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2001\ntitle=b\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2001\nEND=2002\ntitle=c\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=d\n");
  EXPECT_EQ(chapter_metadata_text({}, 0), ";FFMETADATA1\n");
}

TEST(ChapterMetadata, TitleEscaping) {
  struct Case {
    const char* title;
    const char* escaped;
  };
  const Case cases[] = {
      {"plain title", "plain title"},
      {"a=b;c#d", "a\\=b\\;c\\#d"},
      {"back\\slash", "back\\\\slash"},
      {"two\nlines", "two\\\nlines"},
      {"[CHAPTER] é ü 日本", "[CHAPTER] é ü 日本"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_metadata_value(c.title), c.escaped) << c.title;
}

TEST(ChapterFile, PrivateFileRemovedWithItsFolder) {
  TempFolder temp;
  testing_support::ScopedEnv tmpdir("TMPDIR", temp.path().string());
  fs::path path, folder;
  {
    auto first = ChapterFile::create("text one");
    auto second = ChapterFile::create("text two");
    ASSERT_TRUE(first) << first.error().display();
    ASSERT_TRUE(second) << second.error().display();
    path = first->path();
    folder = path.parent_path();
    EXPECT_NE(folder, second->path().parent_path());
    EXPECT_EQ(folder.parent_path(), temp.path());
    EXPECT_EQ(core::read_file(path).value(), "text one");
    struct stat file_info {}, folder_info {};
    ASSERT_EQ(::stat(path.c_str(), &file_info), 0);
    ASSERT_EQ(::stat(folder.c_str(), &folder_info), 0);
    EXPECT_EQ(file_info.st_mode & 0777, 0600u);
    EXPECT_EQ(folder_info.st_mode & 0777, 0700u);

    ChapterFile moved = std::move(*first);
    EXPECT_EQ(moved.path(), path);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(ChapterFile, TemporaryFolderThatIsAFile) {
  TempFolder temp;
  const fs::path not_a_folder = temp / "file";
  ASSERT_TRUE(core::atomic_write(not_a_folder, "x"));
  testing_support::ScopedEnv tmpdir("TMPDIR", not_a_folder.string());
  auto file = ChapterFile::create("text");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().kind, MediaError::Kind::Io);
}

}  // namespace
}  // namespace kr::media
