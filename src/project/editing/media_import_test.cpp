#include "project/editing/media_import.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/sha256.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;
using kr::test::TempFolder;

using testing::read_text;
using testing::write_text;

// The names in `folder`, sorted.
std::string listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += n + " ";
  return out;
}

// SHA-256 of "hello" begins 2cf24dba.
constexpr const char* kHello = "hello";

TEST(ImportMediaFile, CopiesUnderTheHashAndNamesTheItemByIt) {
  TempFolder folder;
  const fs::path package = folder.path() / "Demo.kestrova";
  fs::create_directories(package);
  const fs::path source = write_text(folder.path() / "in" / "intro.mp4", kHello);
  auto item = import_media_file(package, source, 2500.0, true);
  ASSERT_TRUE(item) << item.error().message;
  EXPECT_EQ(testing::compact(serialize_media_item(*item)),
            testing::canonical(R"({"id": "m_2cf24dba", "path": "media/2cf24dba-intro.mp4", "kind": "video",
                "durationMs": 2500.0, "hasAudio": true, "alpha": false, "origin": "import"})"));
  EXPECT_EQ(read_text(package / "media" / "2cf24dba-intro.mp4"), kHello);
  EXPECT_EQ(listing(package / "media"), "2cf24dba-intro.mp4 ");
}

TEST(ImportMediaFile, SameContentSharesTheIdAndSameNameIsNotWrittenAgain) {
  TempFolder folder;
  const fs::path package = folder.path();
  ASSERT_TRUE(import_media_file(package, write_text(folder.path() / "a" / "intro.mp4", kHello), {}, false));
  auto other_name = import_media_file(package, write_text(folder.path() / "a" / "Logo.PNG", kHello), {}, false);
  ASSERT_TRUE(other_name);
  EXPECT_EQ(other_name->id, "m_2cf24dba");
  EXPECT_EQ(other_name->path, "media/2cf24dba-Logo.PNG");
  EXPECT_EQ(other_name->kind, MediaKind::Image);
  EXPECT_FALSE(other_name->durationMs);

  // The stored file is kept as it is when the same name comes again.
  write_text(package / "media" / "2cf24dba-intro.mp4", "kept");
  auto again = import_media_file(package, folder.path() / "a" / "intro.mp4", {}, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(read_text(package / "media" / "2cf24dba-intro.mp4"), "kept");
  EXPECT_EQ(listing(package / "media"), "2cf24dba-Logo.PNG 2cf24dba-intro.mp4 ");
}

TEST(ImportMediaFile, KindComesFromTheExtension) {
  TempFolder folder;
  fs::create_directories(folder.path() / "pkg");
  const struct {
    const char* name;
    std::optional<MediaKind> kind;
  } cases[] = {{"clip.MOV", MediaKind::Video}, {"photo.JPEG", MediaKind::Image}, {"voice.Ogg", MediaKind::Audio},
               {"track.flac", MediaKind::Audio}, {"film.avi", std::nullopt}, {"notes.txt", std::nullopt},
               {".mp4", std::nullopt},         {"ends.", std::nullopt},       {"plain", std::nullopt}};
  for (const auto& c : cases) {
    const fs::path source = write_text(folder.path() / "in" / c.name, kHello);
    auto item = import_media_file(folder.path() / "pkg", source, {}, false);
    if (c.kind) {
      ASSERT_TRUE(item) << c.name;
      EXPECT_EQ(item->kind, *c.kind) << c.name;
    } else {
      ASSERT_FALSE(item) << c.name;
      EXPECT_EQ(item.error().message, "not an image, video or audio file: " + source.string());
    }
  }
}

TEST(ImportMediaFile, RefusedOrFailedImportsLeaveNoMediaFile) {
  TempFolder folder;
  const fs::path package = folder.path() / "pkg";
  write_text(folder.path() / "x.mp4", kHello);
  // A package that is gone is never made again around the media folder.
  auto gone = import_media_file(package, folder.path() / "x.mp4", {}, false);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "the project folder no longer exists");
  EXPECT_FALSE(fs::exists(package));
  fs::create_directories(package);

  auto text = import_media_file(package, write_text(folder.path() / "notes.txt", kHello), {}, false);
  ASSERT_FALSE(text);
  EXPECT_FALSE(fs::exists(package / "media"));

  auto missing = import_media_file(package, folder.path() / "gone.mp4", {}, false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "could not read " + (folder.path() / "gone.mp4").string() + ": No such file or directory");
  EXPECT_FALSE(fs::exists(package / "media"));

  // A folder named like a video opens but cannot be read.
  fs::create_directories(folder.path() / "folder.mp4");
  auto unreadable = import_media_file(package, folder.path() / "folder.mp4", {}, false);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message,
            "could not read " + (folder.path() / "folder.mp4").string() + ": Is a directory");
  EXPECT_EQ(listing(package / "media"), "");

  write_text(folder.path() / "blocked" / "media", "a file where the folder goes");
  auto blocked = import_media_file(folder.path() / "blocked", folder.path() / "x.mp4", {}, false);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message.rfind("could not create the folder " +
                                              (folder.path() / "blocked" / "media").string() + ": ", 0),
            0u)
      << blocked.error().message;
}

TEST(ImportMediaFile, ATargetNameTakenByAFolderFailsAndRemovesTheCopy) {
  TempFolder folder;
  const fs::path package = folder.path() / "pkg";
  write_text(package / "media" / "2cf24dba-intro.mp4" / "inside", "x");
  auto item = import_media_file(package, write_text(folder.path() / "intro.mp4", kHello), {}, false);
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().message.rfind("could not write " + (package / "media" / "2cf24dba-intro.mp4").string(), 0),
            0u)
      << item.error().message;
  EXPECT_EQ(listing(package / "media"), "2cf24dba-intro.mp4 ");
}

TEST(ImportMediaFile, NameFallsBackToMediaWhenNotUtf8) {
  TempFolder folder;
  fs::create_directories(folder.path() / "pkg");
  auto item = import_media_file(folder.path() / "pkg", write_text(folder.path() / "caf\xe9.mp4", kHello), {}, false);
  ASSERT_TRUE(item) << item.error().message;
  EXPECT_EQ(item->path, "media/2cf24dba-media");
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "pkg" / "media" / "2cf24dba-media"));
}

TEST(ImportMediaFile, LargeFileIsHashedAndCopiedAcrossManyChunks) {
  TempFolder folder;
  std::string content(9 * (1 << 20) + 12345, '\0');
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  // The whole file at once, where the import hashes it chunk by chunk.
  const std::string hash = core::sha256_hex(content).substr(0, 8);

  fs::create_directories(folder.path() / "pkg");
  auto item = import_media_file(folder.path() / "pkg", write_text(folder.path() / "screen.webm", content), {}, true);
  ASSERT_TRUE(item) << item.error().message;
  EXPECT_EQ(item->id, "m_" + hash);
  EXPECT_EQ(read_text(folder.path() / "pkg" / item->path), content);
}

}  // namespace
}  // namespace kr::project
