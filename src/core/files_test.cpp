#include "core/files.hpp"
#include "core/atomic_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  test::TempFolder temp_;
  const fs::path& dir_ = temp_.path();
};

// The names of the folder's entries, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicWrite, TemporaryNames) {
  struct Case {
    const char* name;
    const char* target;
    bool temporary;
  };
  const Case cases[] = {
      {"project.0123456789ab.tmp", "project.json", true},
      {"project.tmp", "project.json", true},  // the fixed name of earlier versions
      {"project.json.0123456789ab.tmp", "project.json.bak", true},
      {".hidden.0123456789ab.tmp", ".hidden", true},
      {"x.0123456789ab.tmp", "x.tmp", true},
      {"project.0123456789AB.tmp", "project.json", false},
      {"project.0123456789a.tmp", "project.json", false},
      {"project.json", "project.json", false},
      {"meta.0123456789ab.tmp", "project.json", false},
      {"project.notes.tmp", "project.json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_atomic_write_temp_name(c.name, c.target), c.temporary) << c.name;
}

TEST_F(FilesTest, AtomicWriteReplacesTheTarget) {
  const fs::path target = dir_ / "project.json";
  ASSERT_TRUE(atomic_write(target, "old"));
  ASSERT_TRUE(atomic_write(target, "new contents"));
  EXPECT_EQ(read_file(target).value(), "new contents");
  // A target already named *.tmp is written through another name.
  ASSERT_TRUE(atomic_write(dir_ / "odd.tmp", "x"));
  EXPECT_EQ(read_file(dir_ / "odd.tmp").value(), "x");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"odd.tmp", "project.json"}));
}

TEST_F(FilesTest, AtomicWriteGivesTheNewFileItsModeWhateverTheOldOneHad) {
  const fs::path target = dir_ / "backend.json";
  const auto mode_of = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(target.c_str(), &info), 0);
    return info.st_mode & 0777;
  };
  ASSERT_TRUE(atomic_write(target, "shared"));
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  ASSERT_TRUE(atomic_write(target, "secret", 0600));
  EXPECT_EQ(mode_of(), 0600u);
  EXPECT_EQ(read_file(target).value(), "secret");
}

TEST_F(FilesTest, AtomicWriteFilesReplacesNothingUntilEveryFileIsWritten) {
  ASSERT_TRUE(atomic_write(dir_ / "a.wav", "old a"));
  ASSERT_TRUE(atomic_write(dir_ / "b.json", "old b"));
  // The second file's folder is missing: its write fails, and the first
  // file keeps its old contents.
  const FileWrite failing[] = {{dir_ / "a.wav", "new a"}, {dir_ / "nope" / "b.json", "new b"}};
  ASSERT_FALSE(atomic_write_files(failing));
  EXPECT_EQ(read_file(dir_ / "a.wav").value(), "old a");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"a.wav", "b.json"}));

  const FileWrite both[] = {{dir_ / "a.wav", "new a"}, {dir_ / "b.json", "new b"}};
  ASSERT_TRUE(atomic_write_files(both));
  EXPECT_EQ(read_file(dir_ / "a.wav").value(), "new a");
  EXPECT_EQ(read_file(dir_ / "b.json").value(), "new b");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"a.wav", "b.json"}));
}

TEST_F(FilesTest, AtomicWriteFailuresNameThePath) {
  // The folder does not exist: the temporary file cannot be created.
  auto missing = atomic_write(dir_ / "nope" / "meta.json", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ProjectError::Kind::Io);
  EXPECT_EQ(missing.error().path().parent_path(), dir_ / "nope");
  EXPECT_TRUE(is_atomic_write_temp_name(missing.error().path().filename().string(), "meta.json"))
      << missing.error().path();

  // A non-empty folder stands where the file must go: the rename fails, the
  // folder is untouched and the temporary file is removed.
  const fs::path target = dir_ / "project.json";
  fs::create_directories(target / "child");
  auto blocked = atomic_write(target, "complete");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().path(), target);
  EXPECT_TRUE(fs::is_directory(target / "child"));
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"project.json"}));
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

// Runs `read` on a thread and fails the test when it has not returned within
// five seconds; a named pipe that blocks the reader is then opened for
// writing, which releases it, so the test ends either way.
template <class Read>
void expect_prompt(const fs::path& fifo, Read read, const char* what) {
  auto done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
  ADD_FAILURE() << what << " blocked on the named pipe " << fifo;
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
  done.wait();
}

TEST_F(FilesTest, ReadFileRefusesWhatIsNoRegularFileWithoutBlocking) {
  const fs::path fifo = dir_ / "meta.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  expect_prompt(fifo, [&] {
    auto read = read_file(fifo);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), "a named pipe, not a regular file");
  }, "read_file");
  auto device = read_file("/dev/null");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().message(), "a device, not a regular file");
}

TEST_F(FilesTest, LimitedReadsRefuseLargeFilesBeforeReadingThem) {
  const fs::path big = dir_ / "meta.json";
  {
    std::ofstream out(big, std::ios::binary);
  }
  fs::resize_file(big, std::uint64_t{2} << 30);  // sparse: no blocks written
  const auto began = std::chrono::steady_clock::now();
  auto read = read_file_below(dir_, "meta.json", kJsonFileLimit);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), ProjectError::Kind::Io);
  EXPECT_EQ(read.error().path(), big);
  EXPECT_EQ(read.error().text(),
            "the file holds 2147483648 bytes (2.0 GiB), more than the limit of 256 MiB");

  test::write_text(dir_ / "small.json", "{}");
  EXPECT_EQ(read_file_below(dir_, "small.json", kJsonFileLimit).value(), "{}");
  EXPECT_EQ(read_file_below(dir_, "small.json", 1).error().text(),
            "the file holds 2 bytes, more than the limit of 1 byte");
}

TEST_F(FilesTest, ReadsBelowAFolderFollowNoLink) {
  const fs::path outside = dir_ / "outside";
  const fs::path package = dir_ / "package";
  test::write_text(outside / "secret.json", "{\"key\": 1}");
  fs::create_directories(package / "recording");
  fs::create_directory_symlink(outside, package / "linked");
  fs::create_symlink(outside / "secret.json", package / "meta.json");
  fs::create_symlink(outside / "secret.json", package / "recording" / "metadata.json");
  test::write_text(package / "recording" / "plain.json", "[]");

  for (const char* relative : {"meta.json", "linked/secret.json", "recording/metadata.json"}) {
    auto read = read_file_below(package, relative, kJsonFileLimit);
    ASSERT_FALSE(read) << relative;
    EXPECT_EQ(read.error().path(), package / relative);
    EXPECT_EQ(read.error().text(), "a symbolic link, which is not followed here") << relative;
  }
  EXPECT_EQ(read_file_below(package, "recording/plain.json", kJsonFileLimit).value(), "[]");
  EXPECT_EQ(read_file_below(package, "recording/missing.json", kJsonFileLimit).error().text(),
            std::make_error_code(std::errc::no_such_file_or_directory).message());
  // The folder itself may be reached through a link: it is the caller's.
  fs::create_directory_symlink(package, dir_ / "package-link");
  EXPECT_EQ(read_file_below(dir_ / "package-link", "recording/plain.json", kJsonFileLimit).value(), "[]");
}

TEST_F(FilesTest, AtomicWriteNeverWritesThroughALink) {
  const fs::path outside = dir_ / "outside.txt";
  test::write_text(outside, "private");
  const fs::path package = dir_ / "package";
  fs::create_directories(package);
  // Every temporary name an earlier version of the program used, and the
  // target itself, lead outside.
  for (const char* name : {"project.tmp", "project.json.tmp", "meta.tmp"})
    fs::create_symlink(outside, package / name);
  fs::create_symlink(outside, package / "meta.json");

  ASSERT_TRUE(atomic_write(package / "project.json", "project"));
  ASSERT_TRUE(atomic_write(package / "meta.json", "meta"));
  EXPECT_EQ(test::read_text(outside), "private");
  EXPECT_EQ(fs::symlink_status(package / "project.json").type(), fs::file_type::regular);
  EXPECT_EQ(fs::symlink_status(package / "meta.json").type(), fs::file_type::regular);
  EXPECT_EQ(test::read_text(package / "meta.json"), "meta");
}

TEST_F(FilesTest, WritersOfOneFileNeverShareATemporaryFile) {
  const fs::path target = dir_ / "project.json";
  const std::string a(64 * 1024, 'a');
  const std::string b(96 * 1024, 'b');
  std::atomic<int> failures{0};
  auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 100; ++i)
      if (!atomic_write(target, bytes)) ++failures;
  };
  std::thread first(writer, std::cref(a));
  std::thread second(writer, std::cref(b));
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  const std::string last = test::read_text(target);
  EXPECT_TRUE(last == a || last == b) << last.size() << " bytes";
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename(), "project.json") << "left behind";
}

}  // namespace
}  // namespace kr::core
