#include "core/atomic_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  test::TempFolder temp_;
  const fs::path& dir_ = temp_.path();
};

TEST_F(AtomicFileTest, StreamedPiecesReachTheTargetOnlyAtTheCommit) {
  const fs::path target = dir_ / "take.wav";
  test::write_text(target, "old");
  test::write_text(dir_ / "source.bin", "-copied");
  {
    auto file = AtomicFile::create(target, 0600).value();
    ASSERT_TRUE(file.write("new"));
    ASSERT_TRUE(file.copy_from(dir_ / "source.bin"));
    EXPECT_EQ(test::read_text(target), "old");
    EXPECT_EQ(test::read_text(file.temp_path()), "new-copied");
    ASSERT_TRUE(file.commit());
    EXPECT_FALSE(file.write("more")) << "a committed file takes no more bytes";
  }
  EXPECT_EQ(test::read_text(target), "new-copied");
  EXPECT_EQ((fs::status(target).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names(), (std::vector<std::string>{"source.bin", "take.wav"}));

  // A writer that goes before its commit leaves the old file and nothing else.
  {
    auto file = AtomicFile::create(target).value();
    ASSERT_TRUE(file.write("abandoned"));
  }
  EXPECT_EQ(test::read_text(target), "new-copied");
  EXPECT_EQ(names(), (std::vector<std::string>{"source.bin", "take.wav"}));

  // A failed rename (a folder in the target's place) keeps the temporary
  // file until the writer goes.
  fs::create_directories(dir_ / "folder.bin" / "inside");
  {
    auto file = AtomicFile::create(dir_ / "folder.bin").value();
    EXPECT_FALSE(file.commit());
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"folder.bin", "source.bin", "take.wav"}));
}

TEST_F(AtomicFileTest, NamedTemporaryFiles) {
  const fs::path target = dir_ / "model.bin";
  const fs::path part = dir_ / "model.part";
  // A stale file, or a link planted under the name, is replaced, never
  // written through.
  test::write_text(dir_ / "elsewhere", "keep");
  fs::create_symlink(dir_ / "elsewhere", part);
  {
    auto file = AtomicFile::create_at(part, target).value();
    ASSERT_TRUE(file.write("weights"));
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(test::read_text(dir_ / "elsewhere"), "keep");
  EXPECT_EQ(test::read_text(target), "weights");
  EXPECT_FALSE(fs::exists(fs::symlink_status(part)));

  test::write_text(part, "stale");
  EXPECT_EQ(AtomicFile::create_at(part, target, StaleTemp::Refuse).error(), std::errc::file_exists);
  EXPECT_EQ(test::read_text(part), "stale");

  // A file that another writer fills by its path is committed the same way,
  // and one kept on purpose stays under its temporary name.
  {
    auto file = AtomicFile::filled_elsewhere(part, target);
    EXPECT_EQ(file.descriptor(), -1);
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ(test::read_text(target), "stale");
  {
    auto file = AtomicFile::create_at(part, target).value();
    ASSERT_TRUE(file.write("partial"));
    file.keep();
  }
  EXPECT_EQ(test::read_text(part), "partial");
  EXPECT_EQ(test::read_text(target), "stale");

  // A target named only once the bytes are known.
  {
    auto file = AtomicFile::create_at(part, fs::path()).value();
    ASSERT_TRUE(file.write("hashed"));
    ASSERT_TRUE(file.commit_to(dir_ / "3f2a-named.bin"));
  }
  EXPECT_EQ(test::read_text(dir_ / "3f2a-named.bin"), "hashed");
  EXPECT_FALSE(fs::exists(part));
}

TEST_F(AtomicFileTest, AClaimTakesOnlyAFreeName) {
  test::write_text(dir_ / "Song.mp3", "theirs");
  auto file = AtomicFile::create_at(dir_ / ".Song.part", dir_ / "Song.mp3").value();
  ASSERT_TRUE(file.write("ours"));
  EXPECT_EQ(file.claim(dir_ / "Song.mp3"), false);
  EXPECT_EQ(test::read_text(dir_ / "Song.mp3"), "theirs");
  EXPECT_EQ(file.claim(dir_ / "Song 2.mp3"), true);
  EXPECT_EQ(file.target(), dir_ / "Song 2.mp3");
  EXPECT_EQ(test::read_text(dir_ / "Song 2.mp3"), "ours");
  EXPECT_EQ(names(), (std::vector<std::string>{"Song 2.mp3", "Song.mp3"}));
}

}  // namespace
}  // namespace kr::core
