#include "core/path_locks.hpp"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"

namespace kr::core {
namespace {

namespace fs = std::filesystem;

// Runs `body` with `folder` as the working folder, then goes back.
template <class Body>
void in_folder(const fs::path& folder, Body body) {
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  body();
  fs::current_path(before);
}

TEST(PathLockKey, SpellingsOfOnePathMeet) {
  test::TempFolder temp("path-locks");
  const fs::path package = temp / "Demo.kestrova";
  fs::create_directories(package / "data");
  fs::create_directories(temp / "other");
  fs::create_directory_symlink(package, temp / "link.kestrova");
  fs::create_directory_symlink(temp.path(), temp / "parent-link");
  const std::string key = path_lock_key(package);

  struct Case {
    fs::path spelling;
    bool same;
  };
  const Case cases[] = {
      {package, true},
      {temp.path().string() + "/Demo.kestrova/", true},    // a trailing slash
      {temp.path().string() + "/Demo.kestrova//", true},
      {temp / "." / "Demo.kestrova", true},                 // "."
      {temp / "other" / ".." / "Demo.kestrova", true},      // ".." over a folder that exists
      {temp / "missing" / ".." / "Demo.kestrova", true},    // ... and over one that does not
      {package / "data" / "..", true},
      {temp / "link.kestrova", true},                       // a link to the folder
      {temp / "link.kestrova/", true},
      {temp / "parent-link" / "Demo.kestrova", true},       // a link on the way
      {temp / "Demo.kestrova2", false},
      {temp / "demo.kestrova", false},                      // letter case counts
      {package / "data", false},
  };
  for (const Case& c : cases) EXPECT_EQ(path_lock_key(c.spelling) == key, c.same) << c.spelling;

  // Relative to the working folder, the same path.
  in_folder(temp.path(), [&] {
    EXPECT_EQ(path_lock_key("Demo.kestrova"), key);
    EXPECT_EQ(path_lock_key("./Demo.kestrova/"), key);
    EXPECT_EQ(path_lock_key("link.kestrova"), key);
  });
  in_folder(package / "data", [&] { EXPECT_EQ(path_lock_key(".."), key); });
}

TEST(PathLockKey, PathsThatDoNotExistAreNormalisedAsWritten) {
  const fs::path root = "/kr-no-such-folder";
  ASSERT_FALSE(fs::exists(root));
  struct Case {
    const char* spelling;
    const char* key;
  };
  for (const Case& c : {Case{"/kr-no-such-folder/a/b", "/kr-no-such-folder/a/b"},
                        Case{"/kr-no-such-folder/a/b/", "/kr-no-such-folder/a/b"},
                        Case{"/kr-no-such-folder/./a//b", "/kr-no-such-folder/a/b"},
                        Case{"/kr-no-such-folder/a/c/../b", "/kr-no-such-folder/a/b"},
                        Case{"/", "/"}})
    EXPECT_EQ(path_lock_key(c.spelling), c.key) << c.spelling;
}

// Threads holding spellings of one path never overlap; the same thread may
// take its path again; another path, or the same path in another table,
// does not wait.
TEST(PathLocks, OneHolderAtATimePerPath) {
  test::TempFolder temp("path-locks");
  const fs::path package = temp / "Demo.kestrova";
  fs::create_directories(package);
  const std::vector<fs::path> spellings = {package, package / "", temp / "." / "Demo.kestrova"};
  PathLocks table;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        const PathLocks::Hold hold(table, spellings[std::size_t(t + round) % spellings.size()]);
        if (inside.fetch_add(1) != 0) overlapped = true;
        std::this_thread::yield();
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);

  const PathLocks::Hold held(table, package);
  {
    const PathLocks::Hold again(table, package / "");  // the holder takes it again
  }
  bool other_path_taken = false;
  bool other_table_taken = false;
  PathLocks other_table;
  std::thread([&] {
    const PathLocks::Hold other(table, temp / "Other.kestrova");
    other_path_taken = true;
  }).join();
  std::thread([&] {
    const PathLocks::Hold same(other_table, package);
    other_table_taken = true;
  }).join();
  EXPECT_TRUE(other_path_taken);
  EXPECT_TRUE(other_table_taken);
}

// A thread asking for a held path goes on only once the holder lets go.
TEST(PathLocks, ASecondThreadWaitsForTheHolder) {
  test::TempFolder temp("path-locks");
  PathLocks table;
  std::atomic<bool> taken{false};
  std::optional<PathLocks::Hold> held;
  held.emplace(table, temp / "Demo.kestrova");
  std::thread waiter([&] {
    const PathLocks::Hold hold(table, temp.path().string() + "/./Demo.kestrova/");
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(taken);
  held.reset();
  waiter.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace kr::core
