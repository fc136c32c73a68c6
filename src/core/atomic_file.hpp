#pragma once
// The one way a file of the program takes its place: it is written in full
// under a temporary name beside its target, flushed to disk, and renamed over
// the target, so that the target's name never holds a partial file and a
// crash leaves either the old file or the new one. `atomic_write` and
// `atomic_write_files` (core/files.hpp, core/atomic_files.hpp) are the
// one-shot forms for bytes already in memory; this is for files that are
// streamed, copied, or filled by another writer (a child process, a
// download into a path).

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/posix_file.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "core/work_file_hold.hpp"

namespace kr::core {

// What `AtomicFile::create_at` does when something already bears the
// temporary name.
enum class StaleTemp {
  // Removes it first (a file an interrupted write left, a link planted
  // there): the name is the caller's alone.
  Replace,
  // Fails with file_exists, so that the caller can pick another name.
  Refuse,
};

// A temporary file on its way to `target`. Move-only. Unless it was renamed
// to its target (or given up with `keep`), the temporary file is removed when
// the object goes, so a failure part way leaves the target as it was and no
// temporary file behind.
class AtomicFile {
 public:
  // A temporary file beside `target` under a fresh name of its own,
  // "<target's name without its last extension>.<random>.tmp" (see
  // `is_atomic_write_temp_name`), created new (O_CREAT | O_EXCL |
  // O_NOFOLLOW) with the permission bits `mode` less the umask, whatever an
  // old target had: 0600 keeps a file holding a key to its owner from the
  // start. It is held while it is written (core/work_file_hold.hpp), so that
  // another running instance's start sweep leaves it alone. Errors: Io with
  // the temporary path.
  static Result<AtomicFile, ProjectError> create(std::filesystem::path target, unsigned mode = 0644);

  // A temporary file under the name `temp` that the caller picked (one the
  // sweep of its folder knows), created new without following a link, with
  // `mode` less the umask. `temp` should lie in the folder of `target`, so
  // that the rename is one step.
  static Result<AtomicFile, std::error_code> create_at(std::filesystem::path temp, std::filesystem::path target,
                                                       StaleTemp stale = StaleTemp::Replace, unsigned mode = 0644);

  // A temporary file `temp` that another writer fills by its path (a child
  // process, a download that writes to a path); nothing is opened here.
  // `commit` flushes it by path before the rename.
  static AtomicFile filled_elsewhere(std::filesystem::path temp, std::filesystem::path target);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  const std::filesystem::path& temp_path() const { return temp_; }
  const std::filesystem::path& target() const { return target_; }
  // The open temporary file's descriptor (-1 once finished, and for a file
  // filled elsewhere).
  int descriptor() const { return file_.get(); }

  // Appends `bytes` to the temporary file.
  Result<void, std::error_code> write(std::string_view bytes);
  // Appends the whole of the file `source`.
  Result<void, std::error_code> copy_from(const std::filesystem::path& source);

  // Flushes the temporary file to disk and closes it; the rename is still to
  // come. `commit` and `claim` call it when it was not called.
  Result<void, std::error_code> finish();

  // Finishes the file, flushes the folder, renames the temporary file over
  // the target (a link there is replaced, not followed) and flushes the
  // folder again. On failure the temporary file is still owned, and removed
  // when the object goes.
  Result<void, std::error_code> commit();
  // As `commit`, over `target` instead of the target named at the start
  // (for a name known only once the bytes are written).
  Result<void, std::error_code> commit_to(const std::filesystem::path& target);

  // Finishes the file and gives it the name `target` only while nothing
  // bears that name (core/rename_no_replace.hpp): false, the file still
  // owned, when the name is taken.
  Result<bool, std::error_code> claim(const std::filesystem::path& target);

  // Gives the temporary file up where it stands (closed, not removed), for a
  // caller whose partial file is kept on purpose.
  void keep();
  // Removes the temporary file now rather than when the object goes.
  void discard();

 private:
  AtomicFile(std::filesystem::path temp, std::filesystem::path target, FileDescriptor file, WorkFileHold hold);

  std::filesystem::path temp_;
  std::filesystem::path target_;
  FileDescriptor file_;
  WorkFileHold hold_;
  bool finished_ = false;  // flushed and closed
  bool done_ = false;      // renamed, kept or removed: nothing left to remove
};

}  // namespace kr::core
