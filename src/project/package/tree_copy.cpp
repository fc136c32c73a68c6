#include "project/package/tree_copy.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>
#include <system_error>
#include <vector>

#include "core/log.hpp"
#include "core/posix_file.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyChunk = 4 * 1024 * 1024;

// True when `inner` is `outer` or lies below it (both made canonical as far
// as they exist).
bool lies_within(const fs::path& inner, const fs::path& outer) {
  std::error_code error;
  const fs::path a = fs::weakly_canonical(inner, error);
  if (error) return false;
  const fs::path b = fs::weakly_canonical(outer, error);
  if (error) return false;
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty() && std::next(bi) == b.end()) break;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

Result<void, core::ProjectError> copy_file_contents(const fs::path& source, const fs::path& destination,
                                                    const ImportProgress& progress, std::vector<char>& buffer) {
  auto in = core::FileDescriptor::open(source, O_RDONLY | O_NOFOLLOW);
  if (!in) return fail(core::ProjectError::io(source, in.error()));
  auto out = core::FileDescriptor::open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
  if (!out) return fail(core::ProjectError::io(destination, out.error()));
  while (true) {
    if (progress.cancel.is_cancelled()) return fail(core::ProjectError::cancelled());
    auto n = core::read_some(in->get(), buffer);
    if (!n) return fail(core::ProjectError::io(source, n.error()));
    if (*n == 0) break;
    auto written = core::write_all(out->get(), std::string_view(buffer.data(), *n));
    if (!written) return fail(core::ProjectError::io(destination, written.error()));
    progress.bytes.add_done(*n);
  }
  // The source's permission bits plus owner write; set-id and sticky bits of
  // a foreign file are not carried over. A failure here is no reason to fail.
  struct stat st {};
  if (::fstat(in->get(), &st) == 0) ::fchmod(out->get(), (st.st_mode & 0777) | S_IWUSR);
  return {};
}

Result<void, core::ProjectError> copy_tree(const fs::path& source, const fs::path& destination,
                                           const ImportProgress& progress, std::vector<char>& buffer) {
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) return fail(core::ProjectError::io(destination, error));
  fs::directory_iterator entries(source, error);
  if (error) return fail(core::ProjectError::io(source, error));
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return fail(core::ProjectError::io(source, error));
    if (progress.cancel.is_cancelled()) return fail(core::ProjectError::cancelled());
    const fs::path target = destination / it->path().filename();
    std::error_code type_error;
    const fs::file_type type = it->symlink_status(type_error).type();
    if (!type_error && type == fs::file_type::directory) {
      KR_TRY(copy_tree(it->path(), target, progress, buffer));
    } else if (type_error || type == fs::file_type::regular) {
      KR_TRY(copy_file_contents(it->path(), target, progress, buffer));
    } else {
      core::logger("kr_project::package")
          ->info("not copying {}: neither a folder nor a regular file", core::path_display(it->path()));
    }
  }
  return {};
}

}  // namespace

Result<void, core::ProjectError> copy_dir_recursive(const fs::path& source, const fs::path& destination,
                                                    const ImportProgress& progress) {
  if (lies_within(destination, source)) {
    return fail(core::ProjectError::io(destination,
                                       std::string("the destination lies inside the folder being copied")));
  }
  std::vector<char> buffer(kCopyChunk);
  return copy_tree(source, destination, progress, buffer);
}

std::uint64_t directory_size(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return 0;
  std::uint64_t total = 0;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::error_code entry_error;
    const fs::file_type type = it->symlink_status(entry_error).type();
    if (entry_error) continue;
    if (type == fs::file_type::directory) {
      total += directory_size(it->path());
    } else if (type == fs::file_type::regular) {
      const std::uintmax_t size = it->file_size(entry_error);
      if (!entry_error) total += size;
    }
  }
  return total;
}

Result<void, core::ProjectError> copy_file_creating_parent(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  const fs::path parent = destination.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, error);
    if (error) return fail(core::ProjectError::io(parent, error));
  }
  fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
  if (error) return fail(core::ProjectError::io(destination, error));
  return {};
}

}  // namespace kr::project
