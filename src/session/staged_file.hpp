#pragma once
// A file written under a temporary name beside its target and renamed over
// the target once complete, so that the target's name never holds a partial
// file: an interrupted or failed write leaves at most the temporary file,
// which the writer removes when it can.

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/posix_file.hpp"
#include "core/result.hpp"

namespace kr::session {

class StagedFile {
 public:
  // Creates `temp` (truncating a file of that name) for a write that will
  // land at `target`. Both should lie in one folder, so the rename is atomic.
  static Result<StagedFile, std::error_code> create(std::filesystem::path temp, std::filesystem::path target);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Removes the temporary file unless `commit` succeeded.
  ~StagedFile();

  // Appends bytes to the temporary file.
  Result<void, std::error_code> write(std::string_view bytes);

  // Flushes the file to disk, closes it and renames it to the target.
  // Afterwards the object holds nothing; on failure the temporary file is
  // removed by the destructor.
  Result<void, std::error_code> commit();

 private:
  StagedFile(core::FileDescriptor file, std::filesystem::path temp, std::filesystem::path target);
  void discard();

  core::FileDescriptor file_;
  std::filesystem::path temp_;
  std::filesystem::path target_;
  bool committed_ = false;
};

}  // namespace kr::session
