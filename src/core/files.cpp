#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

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

}  // namespace

Result<std::string, std::error_code> read_file(const std::filesystem::path& path) {
  KR_TRY_ASSIGN(const FileDescriptor file, FileDescriptor::open(path, O_RDONLY));
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return fail(last_error());
  if (S_ISDIR(st.st_mode)) return fail(std::make_error_code(std::errc::is_a_directory));
  std::string out;
  if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  while (true) {
    KR_TRY_ASSIGN(const std::size_t n, read_some(file.get(), buf));
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

std::filesystem::path atomic_write_temp_path(const std::filesystem::path& target) {
  const std::string name = target.filename().string();
  std::string temp_name;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) temp_name = name + ".tmp";
  else temp_name = name.substr(0, dot) + ".tmp";
  if (temp_name == name) temp_name = name + ".tmp";
  return target.parent_path() / temp_name;
}

Result<void, ProjectError> atomic_write(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path temp = atomic_write_temp_path(target);
  auto file = FileDescriptor::open(temp, O_WRONLY | O_CREAT | O_TRUNC);
  if (!file) return fail(ProjectError::io(temp, file.error()));
  auto written = write_all(file->get(), bytes);
  if (written) written = file->sync();
  if (written) written = file->close();
  if (!written) return fail(ProjectError::io(temp, written.error()));
  const auto folder = target.parent_path();
  sync_folder(folder);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(ProjectError::io(target, last_error()));
  sync_folder(folder);
  return {};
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
