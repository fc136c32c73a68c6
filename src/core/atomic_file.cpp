#include "core/atomic_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/atomic_files.hpp"
#include "core/files.hpp"
#include "core/rename_no_replace.hpp"

namespace kr::core {
namespace {

constexpr std::size_t kTempTagLength = 12;

// The name without its last extension ("project.json" -> "project"); a name
// whose only "." is its first character stays whole.
std::string temp_stem(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

// Twelve hexadecimal digits from the system's random source.
std::string random_tag() {
  std::array<unsigned char, kTempTagLength / 2> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    // No random source: the clock and a counter still differ per call.
    static std::atomic<std::uint64_t> counter{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::uint64_t mixed = now ^ (counter++ * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(::getpid());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(mixed >> (8 * i));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tag;
  for (unsigned char b : bytes) {
    tag += kHex[b >> 4];
    tag += kHex[b & 15];
  }
  return tag;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path temp, std::filesystem::path target, FileDescriptor file,
                       WorkFileHold hold)
    : temp_(std::move(temp)), target_(std::move(target)), file_(std::move(file)), hold_(std::move(hold)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : temp_(std::move(other.temp_)),
      target_(std::move(other.target_)),
      file_(std::move(other.file_)),
      hold_(std::move(other.hold_)),
      finished_(other.finished_),
      done_(std::exchange(other.done_, true)) {}

AtomicFile::~AtomicFile() { discard(); }

Result<AtomicFile, ProjectError> AtomicFile::create(std::filesystem::path target, unsigned mode) {
  const std::string stem = temp_stem(target.filename().string());
  constexpr int kAttempts = 16;
  for (int attempt = 1;; ++attempt) {
    std::filesystem::path path = target.parent_path() / (stem + "." + random_tag() + ".tmp");
    auto file = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (file) {
      auto hold = WorkFileHold::take(file->get(), path);
      if (hold) return AtomicFile(std::move(path), std::move(target), std::move(*file), std::move(*hold));
      // A sweep took the new file at once (another name is free of it); a
      // folder whose files cannot be locked is written without a hold.
      const bool swept = hold.error() == std::errc::resource_unavailable_try_again ||
                         hold.error() == std::errc::no_such_file_or_directory;
      if (!swept) return AtomicFile(std::move(path), std::move(target), std::move(*file), WorkFileHold());
      if (attempt == kAttempts) return fail(ProjectError::io(std::move(path), hold.error()));
      continue;
    }
    if (file.error() != std::errc::file_exists || attempt == kAttempts)
      return fail(ProjectError::io(std::move(path), file.error()));
  }
}

Result<AtomicFile, std::error_code> AtomicFile::create_at(std::filesystem::path temp, std::filesystem::path target,
                                                          StaleTemp stale, unsigned mode) {
  if (stale == StaleTemp::Replace) ::unlink(temp.c_str());
  KR_TRY_ASSIGN(FileDescriptor file, FileDescriptor::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode));
  // Held while it fills, so that another instance's start sweeps only one
  // that a killed writer left; a folder whose files cannot be locked is
  // written without a hold.
  auto hold = WorkFileHold::take(file.get(), temp);
  return AtomicFile(std::move(temp), std::move(target), std::move(file), hold ? std::move(*hold) : WorkFileHold());
}

AtomicFile AtomicFile::filled_elsewhere(std::filesystem::path temp, std::filesystem::path target) {
  return AtomicFile(std::move(temp), std::move(target), FileDescriptor(), WorkFileHold());
}

Result<void, std::error_code> AtomicFile::write(std::string_view bytes) {
  if (finished_ || !file_.valid()) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  return write_all(file_.get(), bytes);
}

Result<void, std::error_code> AtomicFile::copy_from(const std::filesystem::path& source) {
  if (finished_ || !file_.valid()) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  KR_TRY_ASSIGN(const FileDescriptor in, FileDescriptor::open(source, O_RDONLY));
  std::vector<char> buffer(std::size_t{1} << 16);
  while (true) {
    KR_TRY_ASSIGN(const std::size_t n, read_some(in.get(), buffer));
    if (n == 0) return {};
    KR_TRY(write_all(file_.get(), std::string_view(buffer.data(), n)));
  }
}

Result<void, std::error_code> AtomicFile::finish() {
  if (finished_) return {};
  if (!file_.valid()) {
    sync_file(temp_);  // filled elsewhere: flushed by path
  } else {
    KR_TRY(file_.sync());
    KR_TRY(file_.close());
  }
  finished_ = true;
  return {};
}

Result<void, std::error_code> AtomicFile::commit_to(const std::filesystem::path& target) {
  if (done_) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  target_ = target;
  return commit();
}

Result<void, std::error_code> AtomicFile::commit() {
  if (done_) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  KR_TRY(finish());
  const auto folder = target_.parent_path();
  sync_folder(folder);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(last_error());
  done_ = true;
  sync_folder(folder);
  return {};
}

Result<bool, std::error_code> AtomicFile::claim(const std::filesystem::path& target) {
  if (done_) return fail(std::make_error_code(std::errc::bad_file_descriptor));
  KR_TRY(finish());
  KR_TRY_ASSIGN(const bool moved, rename_no_replace(temp_, target));
  if (!moved) return false;
  done_ = true;
  target_ = target;
  sync_folder(target.parent_path());
  return true;
}

void AtomicFile::keep() {
  (void)file_.close();
  done_ = true;
}

void AtomicFile::discard() {
  (void)file_.close();
  if (!done_) ::unlink(temp_.c_str());
  done_ = true;
}

namespace {

// Writes `files` as `atomic_write_files` says; with `times`, also the
// modification time of each file as written, taken from its temporary file
// before the rename (which keeps it).
Result<void, ProjectError> write_files(std::span<const FileWrite> files,
                                       std::vector<std::filesystem::file_time_type>* times) {
  std::vector<AtomicFile> temps;
  temps.reserve(files.size());
  for (const FileWrite& file : files) {
    KR_TRY_ASSIGN(AtomicFile temp, AtomicFile::create(file.target, file.mode));
    auto written = temp.write(file.bytes);
    if (written) written = temp.finish();
    if (!written) return fail(ProjectError::io(temp.temp_path(), written.error()));
    if (times) {
      std::error_code error;
      times->push_back(std::filesystem::last_write_time(temp.temp_path(), error));
      if (error) return fail(ProjectError::io(temp.temp_path(), error));
    }
    temps.push_back(std::move(temp));
  }
  for (AtomicFile& temp : temps)
    if (auto renamed = temp.commit(); !renamed) return fail(ProjectError::io(temp.target(), renamed.error()));
  return {};
}

}  // namespace

Result<void, ProjectError> atomic_write(const std::filesystem::path& target, std::string_view bytes,
                                        unsigned mode) {
  const FileWrite file{target, bytes, mode};
  return write_files(std::span(&file, 1), nullptr);
}

Result<std::filesystem::file_time_type, ProjectError> atomic_write_timed(const std::filesystem::path& target,
                                                                         std::string_view bytes, unsigned mode) {
  const FileWrite file{target, bytes, mode};
  std::vector<std::filesystem::file_time_type> times;
  KR_TRY(write_files(std::span(&file, 1), &times));
  return times.front();
}

Result<void, ProjectError> atomic_write_files(std::span<const FileWrite> files) { return write_files(files, nullptr); }

bool is_atomic_write_temp_name(std::string_view name, std::string_view target_name) {
  const std::string stem = temp_stem(target_name);
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() < stem.size() + kSuffix.size() || !name.starts_with(stem) || !name.ends_with(kSuffix))
    return false;
  std::string_view middle = name.substr(stem.size(), name.size() - stem.size() - kSuffix.size());
  if (middle.empty()) return true;  // the fixed name of earlier versions
  if (middle.size() != 1 + kTempTagLength || middle.front() != '.') return false;
  return std::all_of(middle.begin() + 1, middle.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace kr::core
