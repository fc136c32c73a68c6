#include "session/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kr::session {

Result<StagedFile, std::error_code> StagedFile::create(std::filesystem::path temp, std::filesystem::path target) {
  KR_TRY_ASSIGN(core::FileDescriptor file, core::FileDescriptor::open(temp, O_WRONLY | O_CREAT | O_TRUNC));
  return StagedFile(std::move(file), std::move(temp), std::move(target));
}

StagedFile::StagedFile(core::FileDescriptor file, std::filesystem::path temp, std::filesystem::path target)
    : file_(std::move(file)), temp_(std::move(temp)), target_(std::move(target)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : file_(std::move(other.file_)), temp_(std::move(other.temp_)), target_(std::move(other.target_)),
      committed_(other.committed_) {
  other.committed_ = true;  // the moved-from object owns nothing to remove
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  (void)file_.close();
  if (!committed_) ::unlink(temp_.c_str());
  committed_ = true;
}

Result<void, std::error_code> StagedFile::write(std::string_view bytes) {
  if (!file_.valid()) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  return core::write_all(file_.get(), bytes);
}

Result<void, std::error_code> StagedFile::commit() {
  if (!file_.valid()) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  KR_TRY(file_.sync());
  KR_TRY(file_.close());
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(core::last_error());
  committed_ = true;
  return {};
}

}  // namespace kr::session
