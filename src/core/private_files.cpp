#include "core/private_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/posix_file.hpp"

namespace kr::core {
namespace {

namespace fs = std::filesystem;

// Takes group's and others' bits from the entry open as `fd`.
std::error_code strip_group_and_others(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return last_error();
  if ((st.st_mode & 077) == 0) return {};
  if (::fchmod(fd, st.st_mode & 0700) != 0) return last_error();
  return {};
}

// Opens the entry `name` of the open folder `at` without following a link
// and without blocking on a named pipe; -1 for anything else.
int open_entry(int at, const char* name, bool folder) {
  const int flags = folder ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK | O_NOCTTY;
  return ::openat(at, name, flags | O_NOFOLLOW | O_CLOEXEC);
}

void make_private_below(int folder_fd, std::error_code& first_error) {
  auto note = [&](std::error_code error) {
    if (error && !first_error) first_error = error;
  };
  const int listed = ::dup(folder_fd);
  if (listed < 0) return note(last_error());
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    note(last_error());
    ::close(listed);
    return;
  }
  std::vector<std::pair<std::string, bool>> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(folder_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) entries.emplace_back(name, S_ISDIR(st.st_mode));
  }
  ::closedir(dir);
  for (const auto& [name, is_folder] : entries) {
    FileDescriptor entry(open_entry(folder_fd, name.c_str(), is_folder));
    if (!entry.valid()) {
      if (errno != ELOOP && errno != ENOENT) note(last_error());
      continue;
    }
    note(strip_group_and_others(entry.get()));
    if (is_folder) make_private_below(entry.get(), first_error);
  }
}

}  // namespace

Result<void, std::error_code> create_private_folders(const fs::path& folder) {
  // The missing components, outermost first.
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path at = folder; !at.empty() && !fs::exists(fs::status(at, error)); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return fail(last_error());
  }
  auto opened = FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY);
  if (!opened) return fail(opened.error());
  if (const std::error_code stripped = strip_group_and_others(opened->get())) return fail(stripped);
  return {};
}

Result<void, std::error_code> make_tree_private(const fs::path& folder) {
  auto opened = FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY);
  if (!opened) return fail(opened.error());
  std::error_code first_error = strip_group_and_others(opened->get());
  make_private_below(opened->get(), first_error);
  if (first_error) return fail(first_error);
  return {};
}

Result<fs::path, std::error_code> make_unique_private_folder(std::string_view prefix, const fs::path& parent) {
  fs::path base = parent;
  if (base.empty()) {
    std::error_code error;
    base = fs::temp_directory_path(error);
    if (error) return fail(error);
  }
  std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp makes the folder with mode 0700 under a name that was free.
  if (!::mkdtemp(pattern.data())) return fail(last_error());
  return fs::path(pattern);
}

}  // namespace kr::core
