#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/posix_file.hpp"

namespace kr::core {
namespace {

bool is_drive_prefix(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

kr::Error refused(std::string_view name, const std::filesystem::path& folder) {
  return kr::Error{"The name \"" + std::string(name) + "\" does not stay inside the folder " +
                   path_display(folder) + "."};
}

class FileErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "kr_file"; }
  std::string message(int code) const override {
    switch (static_cast<FileError>(code)) {
      case FileError::NamedPipe: return "a named pipe, not a regular file";
      case FileError::Device: return "a device, not a regular file";
      case FileError::Socket: return "a socket, not a regular file";
      case FileError::NotRegular: return "not a regular file";
      case FileError::SymbolicLink: return "a symbolic link, which is not followed here";
    }
    return "unknown file error " + std::to_string(code);
  }
};

// The size of the open file `fd` when it is a regular one; why it is not
// one otherwise.
Result<std::uint64_t, std::error_code> regular_file_size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(last_error());
  if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  namespace fs = std::filesystem;
  const fs::file_type type = S_ISDIR(st.st_mode)    ? fs::file_type::directory
                             : S_ISFIFO(st.st_mode) ? fs::file_type::fifo
                             : S_ISCHR(st.st_mode)  ? fs::file_type::character
                             : S_ISBLK(st.st_mode)  ? fs::file_type::block
                             : S_ISSOCK(st.st_mode) ? fs::file_type::socket
                                                    : fs::file_type::unknown;
  return fail(not_a_regular_file(type));
}

// The rest of an open file; `size` (what fstat said) only reserves room.
Result<std::string, std::error_code> read_to_end(int fd, std::uint64_t size) {
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  char buf[1 << 16];
  while (true) {
    KR_TRY_ASSIGN(const std::size_t n, read_some(fd, buf));
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

// "2147483648 bytes (2.0 GiB)"; sizes below 1 KiB alone ("2 bytes", "1 byte").
std::string size_text(std::uint64_t bytes) {
  std::string text = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return text;
  double value = static_cast<double>(bytes);
  int unit = -1;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char shown[32];
  std::snprintf(shown, sizeof shown, " (%.1f %s)", value, kUnits[unit]);
  return text + shown;
}

std::string too_large(std::uint64_t size, std::uint64_t limit) {
  return "the file holds " + size_text(size) + ", more than the limit of " + size_limit_text(limit);
}

// Opens `relative` below `folder`, one component at a time, following no
// link: a link as a folder component gives ENOTDIR from O_DIRECTORY, as the
// last one ELOOP from O_NOFOLLOW; both become FileError::SymbolicLink.
Result<FileDescriptor, std::error_code> open_below(const std::filesystem::path& folder, std::string_view relative) {
  KR_TRY_ASSIGN(FileDescriptor at, FileDescriptor::open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY));
  while (true) {
    const std::size_t slash = relative.find('/');
    const std::string part(relative.substr(0, slash));
    const bool last = slash == std::string_view::npos;
    const int flags = last ? O_RDONLY | O_NONBLOCK | O_NOFOLLOW : O_RDONLY | O_DIRECTORY | O_NOFOLLOW;
    const int fd = ::openat(at.get(), part.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      struct stat st {};
      if ((error == ELOOP || error == ENOTDIR) && ::fstatat(at.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode))
        return fail(make_error_code(FileError::SymbolicLink));
      return fail(errno_error(error));
    }
    at = FileDescriptor(fd);
    if (last) return at;
    relative.remove_prefix(slash + 1);
  }
}

}  // namespace

std::string size_limit_text(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  int unit = -1;
  while (unit < 3 && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  if (unit < 0) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  return std::to_string(bytes) + " " + kUnits[unit];
}

const std::error_category& file_error_category() {
  static const FileErrorCategory category;
  return category;
}

std::error_code make_error_code(FileError error) { return {static_cast<int>(error), file_error_category()}; }

std::error_code not_a_regular_file(std::filesystem::file_type type) {
  using std::filesystem::file_type;
  switch (type) {
    case file_type::regular: return {};
    case file_type::directory: return std::make_error_code(std::errc::is_a_directory);
    case file_type::symlink: return make_error_code(FileError::SymbolicLink);
    case file_type::fifo: return make_error_code(FileError::NamedPipe);
    case file_type::block:
    case file_type::character: return make_error_code(FileError::Device);
    case file_type::socket: return make_error_code(FileError::Socket);
    default: return make_error_code(FileError::NotRegular);
  }
}

Result<std::string, std::error_code> read_file(const std::filesystem::path& path) {
  KR_TRY_ASSIGN(const FileDescriptor file, FileDescriptor::open(path, O_RDONLY | O_NONBLOCK));
  KR_TRY_ASSIGN(const std::uint64_t size, regular_file_size(file.get()));
  return read_to_end(file.get(), size);
}

Result<std::string, ProjectError> read_file_below(const std::filesystem::path& folder, std::string_view relative,
                                                  std::uint64_t max_bytes) {
  const std::filesystem::path path = folder / std::string(relative);
  auto opened = open_below(folder, relative);
  if (!opened) return fail(ProjectError::io(path, opened.error()));
  auto size = regular_file_size(opened->get());
  if (!size) return fail(ProjectError::io(path, size.error()));
  if (*size > max_bytes) return fail(ProjectError::io(path, too_large(*size, max_bytes)));
  auto text = read_to_end(opened->get(), *size);
  if (!text) return fail(ProjectError::io(path, text.error()));
  return std::move(*text);
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (is_drive_prefix(name)) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

Result<std::filesystem::path> join_confined(const std::filesystem::path& folder, std::string_view name) {
  if (!is_plain_name(name)) return fail(refused(name, folder));
  return folder / std::string(name);
}

Result<std::filesystem::path> join_confined_relative(const std::filesystem::path& folder,
                                                     std::string_view relative) {
  if (relative.empty() || relative.front() == '/' || relative.front() == '\\' || is_drive_prefix(relative))
    return fail(refused(relative, folder));
  std::filesystem::path out = folder;
  bool any = false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!is_plain_name(part)) return fail(refused(relative, folder));
      out /= std::string(part);
      any = true;
    }
    start = end + 1;
  }
  if (!any) return fail(refused(relative, folder));
  return out;
}

}  // namespace kr::core
