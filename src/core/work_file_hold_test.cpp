#include "core/work_file_hold.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

namespace fs = std::filesystem;

// A child process that holds `path` until it is killed; it has the hold
// when this returns.
pid_t hold_in_child(const fs::path& path) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    auto hold = WorkFileHold::open(path);
    const char done = hold ? '1' : '0';
    (void)::write(ready[1], &done, 1);
    while (true) ::pause();
  }
  ::close(ready[1]);
  char done = 0;
  EXPECT_EQ(::read(ready[0], &done, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(done, '1');
  return child;
}

void kill_child(pid_t child) {
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

// A work file held by a running process stays, in this process and in
// another; once its holder is gone, however it went, it is removed.
TEST(WorkFileHold, OnlyWhatNobodyHoldsIsRemoved) {
  test::TempFolder temp;
  auto made = make_held_work_folder(temp.path(), "kr-seek");
  ASSERT_TRUE(made) << made.error().message();
  const fs::path folder = made->first;
  test::write_text(folder / "cut.m3u8", "#EXTM3U");
  std::error_code error;
  EXPECT_FALSE(remove_unheld_work_file(folder, error));
  EXPECT_FALSE(error) << error.message();
  EXPECT_TRUE(fs::exists(folder));
  made->second = WorkFileHold();
  EXPECT_TRUE(remove_unheld_work_file(folder, error)) << error.message();
  EXPECT_FALSE(fs::exists(folder));

  const fs::path partial = temp.path() / ".Demo.partial-Ab3dE5.mp4";
  test::write_text(partial, "encoding");
  const pid_t holder = hold_in_child(partial);
  EXPECT_FALSE(remove_unheld_work_file(partial, error));
  EXPECT_TRUE(fs::exists(partial));
  kill_child(holder);
  EXPECT_TRUE(remove_unheld_work_file(partial, error)) << error.message();
  EXPECT_FALSE(fs::exists(partial));

  // A link goes as a link; what it points to stays.
  test::write_text(temp.path() / "target.txt", "kept");
  fs::create_symlink(temp.path() / "target.txt", temp.path() / "kr-seek-link00");
  EXPECT_TRUE(remove_unheld_work_file(temp.path() / "kr-seek-link00", error)) << error.message();
  EXPECT_EQ(test::read_text(temp.path() / "target.txt"), "kept");
  EXPECT_FALSE(remove_unheld_work_file(temp.path() / "missing", error));
}

// The sweep's own hold keeps a creator off the entry it is removing, and a
// creator that finds its new entry gone under the name is told so.
TEST(WorkFileHold, ACreatorLearnsThatItsEntryWasTakenOrReplaced) {
  test::TempFolder temp;
  const fs::path file = temp.path() / "work.part";
  test::write_text(file, "x");
  const pid_t sweeper = hold_in_child(file);
  const FileDescriptor mine(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  auto taken = WorkFileHold::take(mine.get(), file);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), std::errc::resource_unavailable_try_again);
  kill_child(sweeper);

  fs::remove(file);
  test::write_text(file, "another file under the same name");
  taken = WorkFileHold::take(mine.get(), file);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), std::errc::no_such_file_or_directory);

  const FileDescriptor current(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  taken = WorkFileHold::take(current.get(), file);
  ASSERT_TRUE(taken) << taken.error().message();
  EXPECT_TRUE(taken->holds());
}

}  // namespace
}  // namespace kr::core
