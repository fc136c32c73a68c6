#pragma once
// Locks by path within this process: a job that rewrites a folder or a file
// holds its path, and a second job on the same path waits for the first.
// Every table of locks compares paths in one form, `path_lock_key`, so two
// spellings of one path always meet. Each user keeps a table of its own
// (saves, package jobs, preview renders, asset copy-outs).

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kr::core {

// The form in which two spellings of one path compare equal: made absolute
// against the working folder, symbolic links resolved in the part of it that
// exists, "." and ".." taken out, and without a trailing "/" ("/a/./b/",
// "/a/c/../b" and a link to "/a/b" all give "/a/b"). Never fails: a path the
// file system cannot resolve is kept in its absolute, lexically normal form.
std::string path_lock_key(const std::filesystem::path& path);

// A table of locks, one per path: at most one thread at a time holds a path.
// The thread that holds a path may take it again. Tables are independent: a
// path held in one table does not wait for the same path in another. An
// entry lasts only while some `Hold` on it exists.
class PathLocks {
 public:
  PathLocks() = default;
  PathLocks(const PathLocks&) = delete;
  PathLocks& operator=(const PathLocks&) = delete;

  // Holds the lock of one path for its lifetime. The table must outlive it.
  class Hold {
   public:
    // Waits until no other thread holds `path` in `table`.
    Hold(PathLocks& table, const std::filesystem::path& path);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    std::shared_ptr<std::recursive_mutex> mutex_;
  };

 private:
  std::shared_ptr<std::recursive_mutex> mutex_of(const std::filesystem::path& path);

  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<std::recursive_mutex>> entries_;
};

}  // namespace kr::core
