// The freedesktop.org Trash on Linux: the item is renamed into the Trash of
// its own file system, after its .trashinfo record has claimed a free name.

#include "platform/trash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/posix_file.hpp"
#include "platform/paths.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

// More tries than any Trash holds items of one name.
constexpr int kMaxNameTries = 100000;

std::string errno_text(int code) { return core::errno_error(code).message(); }

tl::unexpected<Error> trash_error(std::string_view reason, const fs::path& path) {
  return fail_with("cannot move to the Trash (" + std::string(reason) + " for " + path.string() + ")");
}

// The Path value of a .trashinfo record: every byte but the unreserved URI
// characters and "/" as %XX.
std::string percent_encoded(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string trash_info_text(const fs::path& original, std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + percent_encoded(original.native()) + "\nDeletionDate=" + date + "\n";
}

// The device of `path`, or of its nearest existing ancestor.
std::optional<dev_t> device_of_nearest(fs::path path) {
  while (true) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_dev;
    if (!path.has_relative_path()) return std::nullopt;
    path = path.parent_path();
  }
}

// The top folder (mount point) of the file system that holds `folder`, an
// existing canonical folder on device `device`.
fs::path top_of_volume(fs::path folder, dev_t device) {
  while (folder.has_relative_path()) {
    struct stat info {};
    const fs::path parent = folder.parent_path();
    if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
    folder = parent;
  }
  return folder;
}

// Makes one folder with `mode`; an existing folder is fine. 0 or an errno.
int make_folder(const fs::path& folder, mode_t mode) {
  if (::mkdir(folder.c_str(), mode) == 0) return 0;
  if (errno != EEXIST) return errno;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

struct TrashPlace {
  fs::path root;          // holds "files" and "info"
  fs::path info_path;     // the Path the record stores
};

// Where an item of `item` (on the device of its folder, `device`) goes.
Result<TrashPlace> trash_place_for(const fs::path& item, const fs::path& folder, dev_t device,
                                   const fs::path& shown) {
  const auto data_home = user_folders().data_home;
  if (!data_home) return trash_error("there is no home folder", shown);
  const fs::path home_trash = *data_home / "Trash";
  if (device_of_nearest(home_trash) == device) {
    std::error_code ec;
    fs::create_directories(*data_home, ec);
    if (ec) return trash_error(ec.message(), shown);
    if (int code = make_folder(home_trash, 0700)) return trash_error(errno_text(code), shown);
    return TrashPlace{home_trash, item};
  }
  // Another file system: its own Trash at its top, with paths relative to it.
  const fs::path top = top_of_volume(folder, device);
  const fs::path root = top / (".Trash-" + std::to_string(::getuid()));
  if (int code = make_folder(root, 0700)) return trash_error(errno_text(code), shown);
  struct stat info {};
  if (::lstat(root.c_str(), &info) != 0) return trash_error(errno_text(errno), shown);
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    return trash_error("the Trash folder " + root.string() + " is not the user's own", shown);
  return TrashPlace{root, item.lexically_relative(top)};
}

// "name" for the first try, then "stem.2.ext", "stem.3.ext", ...
std::string candidate_name(const fs::path& name, int attempt) {
  if (attempt == 1) return name.string();
  return name.stem().string() + "." + std::to_string(attempt) + name.extension().string();
}

struct ClaimedName {
  std::string name;
  fs::path info_file;
};

// Claims a name that neither "info/<name>.trashinfo" nor "files/<name>"
// holds, by creating the record exclusively, and writes the record.
Result<ClaimedName> claim_name(const TrashPlace& place, const fs::path& name, const fs::path& shown) {
  const std::string record = trash_info_text(place.info_path, std::time(nullptr));
  for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
    std::string candidate = candidate_name(name, attempt);
    fs::path info_file = place.root / "info" / (candidate + ".trashinfo");
    const int fd = ::open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return trash_error(errno_text(errno), shown);
    }
    struct stat existing {};
    if (::lstat((place.root / "files" / candidate).c_str(), &existing) == 0) {
      // An item without its record: leave it and try the next name.
      ::close(fd);
      ::unlink(info_file.c_str());
      continue;
    }
    auto written = core::write_all(fd, record);
    if (written && ::fsync(fd) != 0) written = fail(core::last_error());
    ::close(fd);
    if (!written) {
      ::unlink(info_file.c_str());
      return trash_error(written.error().message(), shown);
    }
    return ClaimedName{std::move(candidate), std::move(info_file)};
  }
  return trash_error("no free name in the Trash", shown);
}

class FreedesktopTrash final : public Trash {
 public:
  Result<fs::path> move_to_trash(const fs::path& path) override {
    if (!path.is_absolute()) return trash_error("not an absolute path", path);
    // A trailing separator names the folder before it.
    fs::path item = path.has_filename() ? path : path.parent_path();
    const fs::path name = item.filename();
    if (name.empty() || name == "." || name == "..") return trash_error("not a file or folder", path);

    std::error_code ec;
    const fs::path folder = fs::canonical(item.parent_path(), ec);
    if (ec) return trash_error(ec.message(), path);
    item = folder / name;
    struct stat item_info {}, folder_info {};
    if (::lstat(item.c_str(), &item_info) != 0) return trash_error(errno_text(errno), path);
    if (::stat(folder.c_str(), &folder_info) != 0) return trash_error(errno_text(errno), path);

    KR_TRY_ASSIGN(TrashPlace place, trash_place_for(item, folder, folder_info.st_dev, path));
    for (const char* part : {"files", "info"}) {
      if (int code = make_folder(place.root / part, 0700)) return trash_error(errno_text(code), path);
    }
    KR_TRY_ASSIGN(ClaimedName claimed, claim_name(place, name, path));
    const fs::path target = place.root / "files" / claimed.name;
    if (::rename(item.c_str(), target.c_str()) != 0) {
      const int code = errno;
      ::unlink(claimed.info_file.c_str());
      return trash_error(errno_text(code), path);
    }
    return target;
  }
};

}  // namespace

Trash& system_trash() {
  static FreedesktopTrash trash;
  return trash;
}

}  // namespace kr::platform
