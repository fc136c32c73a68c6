#include "project/package/tree_copy.hpp"

#include <fcntl.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include <string_view>
#include <system_error>
#include <vector>

#include "core/files.hpp"
#include "core/free_name.hpp"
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

Result<void, core::ProjectError> copy_open_file(int in, const core::FileStatus& st, const fs::path& source, int out,
                                                const fs::path& destination, const ImportProgress& progress,
                                                std::vector<char>& buffer);

// Copies the regular file `source` (not a link; a named pipe does not block)
// to `destination`, which is created, or with `create_new` must not exist.
Result<void, core::ProjectError> copy_file_contents(const fs::path& source, const fs::path& destination,
                                                    const ImportProgress& progress, std::vector<char>& buffer,
                                                    bool create_new = false) {
  auto in = core::FileDescriptor::open(source, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!in) {
    const std::error_code error = in.error() == std::errc::too_many_symbolic_link_levels
                                      ? core::make_error_code(core::FileError::SymbolicLink)
                                      : in.error();
    return fail(core::ProjectError::io(source, error));
  }
  auto status = core::file_status(in->get());
  if (!status) return fail(core::ProjectError::io(source, status.error()));
  const core::FileStatus& st = *status;
  if (!st.is_regular()) {
    std::error_code ignored;
    return fail(core::ProjectError::io(source, core::not_a_regular_file(fs::status(source, ignored).type())));
  }
  const int create = create_new ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
  // Created with the source's permission bits, so that a private file is
  // never readable by others, not even while it fills.
  auto out = core::FileDescriptor::open(destination, O_WRONLY | create | O_NOFOLLOW, (st.mode & 0777) | 0200);
  if (!out) return fail(core::ProjectError::io(destination, out.error()));
  if (create_new) {
    // A file made new is not left behind half written.
    auto copied = copy_open_file(in->get(), st, source, out->get(), destination, progress, buffer);
    if (!copied) {
      std::error_code ignored;
      fs::remove(destination, ignored);
    }
    return copied;
  }
  return copy_open_file(in->get(), st, source, out->get(), destination, progress, buffer);
}

// Copies the open regular file `in` (described by `st`) into `out`. The
// holes of a sparse file are skipped (a sparse 2 GiB file copies in no time
// and stays sparse).
Result<void, core::ProjectError> copy_open_file(int in, const core::FileStatus& st, const fs::path& source, int out,
                                                const fs::path& destination, const ImportProgress& progress,
                                                std::vector<char>& buffer) {
  const std::uint64_t size = st.size;
  std::uint64_t offset = 0;
  bool holes = false;
  while (true) {
    if (progress.cancel.is_cancelled()) return fail(core::ProjectError::cancelled());
    if (offset >= size) break;
    const auto [start, end] = core::data_extent(in, offset, size);
    if (start > offset) {
      // A hole: counted as copied, left unwritten.
      progress.bytes.add_done(start - offset);
      offset = start;
      holes = true;
      if (offset < size) {
        auto moved = core::seek_to(out, offset);
        if (!moved) return fail(core::ProjectError::io(destination, moved.error()));
      }
      continue;
    }
    const std::size_t wanted = std::min(buffer.size(), static_cast<std::size_t>(end - offset));
    auto n = core::read_at(in, std::span(buffer.data(), wanted), offset);
    if (!n) return fail(core::ProjectError::io(source, n.error()));
    if (*n == 0) break;  // the file shrank meanwhile
    auto written = core::write_all(out, std::string_view(buffer.data(), *n));
    if (!written) return fail(core::ProjectError::io(destination, written.error()));
    progress.bytes.add_done(*n);
    offset += *n;
  }
  // A hole at the end: the file still gets its length.
  if (holes) {
    auto sized = core::set_file_size(out, offset);
    if (!sized) return fail(core::ProjectError::io(destination, sized.error()));
  }
  // The source's permission bits plus owner write; set-id and sticky bits of
  // a foreign file are not carried over. A failure here is no reason to fail.
  (void)core::set_file_mode(out, (st.mode & 0777) | 0200);
  return {};
}

// The entries of `source` not copied (links and special files), relative to
// the tree's top, "/"-separated, each named in a warning.
struct Skipped {
  std::vector<std::string> names;
  void add(const fs::path& entry, const std::string& relative) {
    core::logger("kr_project::package")
        ->warn("Not copying {}: neither a folder nor a regular file (links are not followed)",
               core::path_display(entry));
    names.push_back(relative);
  }
};

Result<void, core::ProjectError> copy_tree(const fs::path& source, const fs::path& destination,
                                           const std::string& prefix, const ImportProgress& progress,
                                           std::vector<char>& buffer, Skipped& skipped) {
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) return fail(core::ProjectError::io(destination, error));
  // The folder gets the source's permission bits (and stays open to its
  // owner): a private folder stays private in the copy.
  if (const auto st = core::file_status(source)) {
    std::error_code ignored;
    fs::permissions(destination, fs::perms((st->mode & 0777) | 0700), ignored);
  }
  fs::directory_iterator entries(source, error);
  if (error) return fail(core::ProjectError::io(source, error));
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return fail(core::ProjectError::io(source, error));
    if (progress.cancel.is_cancelled()) return fail(core::ProjectError::cancelled());
    const fs::path name = it->path().filename();
    const fs::path target = destination / name;
    const std::string relative = prefix + name.string();
    std::error_code type_error;
    const fs::file_type type = it->symlink_status(type_error).type();
    if (!type_error && type == fs::file_type::directory) {
      KR_TRY(copy_tree(it->path(), target, relative + "/", progress, buffer, skipped));
    } else if (type_error || type == fs::file_type::regular) {
      KR_TRY(copy_file_contents(it->path(), target, progress, buffer));
    } else {
      skipped.add(it->path(), relative);
    }
  }
  return {};
}

bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Whether the file `a` and the entry `b_name` of `b_folder` hold the same
// bytes; neither is read through a link.
bool same_content(const fs::path& a, const fs::path& b_folder, const std::string& b_name) {
  std::error_code error;
  if (fs::symlink_status(b_folder / b_name, error).type() != fs::file_type::regular) return false;
  const auto size_a = fs::file_size(a, error);
  if (error) return false;
  const auto size_b = fs::file_size(b_folder / b_name, error);
  if (error || size_a != size_b) return false;
  auto bytes_a = core::read_file_below(a.parent_path(), a.filename().string(), size_a);
  auto bytes_b = core::read_file_below(b_folder, b_name, size_b);
  return bytes_a && bytes_b && *bytes_a == *bytes_b;
}

}  // namespace

IncomingPlacement place_incoming_file(const fs::path& file, const std::string& name, const fs::path& folder,
                                      const std::set<std::string>& taken) {
  if (!entry_exists(folder / name)) return {name, true};
  if (same_content(file, folder, name)) return {name, false};
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : std::string();
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = core::numbered_name(stem, n, extension);
    if (taken.contains(candidate)) continue;
    if (!entry_exists(folder / candidate)) return {std::move(candidate), true};
    if (same_content(file, folder, candidate)) return {std::move(candidate), false};
  }
}

Result<std::vector<std::string>, core::ProjectError> copy_dir_recursive(const fs::path& source,
                                                                        const fs::path& destination,
                                                                        const ImportProgress& progress) {
  if (lies_within(destination, source)) {
    return fail(core::ProjectError::io(destination,
                                       std::string("the destination lies inside the folder being copied")));
  }
  std::vector<char> buffer(kCopyChunk);
  Skipped skipped;
  KR_TRY(copy_tree(source, destination, "", progress, buffer, skipped));
  return std::move(skipped.names);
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

Result<void, core::ProjectError> copy_regular_file(const fs::path& source, const fs::path& destination) {
  const ImportProgress progress;
  std::vector<char> buffer(std::size_t{1} << 20);
  return copy_file_contents(source, destination, progress, buffer, true);
}

}  // namespace kr::project
