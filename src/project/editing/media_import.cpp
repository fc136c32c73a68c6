#include "project/editing/media_import.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/id.hpp"
#include "core/project_error.hpp"
#include "core/utf8.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::string failure(std::string_view what, const fs::path& path, int error) {
  return std::string(what) + " " + core::path_display(path) + ": " + std::generic_category().message(error);
}

// Closes the descriptor it holds when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false (with errno set) when the close reports an error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Removes the temporary copy unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Streams `in` into `out`, feeding every chunk to `digest`; the failure as a
// sentence.
Result<void, std::string> copy_hashing(int in, const fs::path& source, int out, const fs::path& copy,
                                       EVP_MD_CTX* digest) {
  std::vector<char> buffer(kChunkBytes);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(failure("could not read", source, errno));
    }
    if (got == 0) return {};
    if (EVP_DigestUpdate(digest, buffer.data(), static_cast<std::size_t>(got)) != 1) {
      return fail("could not compute the SHA-256 digest of " + core::path_display(source));
    }
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(got))) {
      return fail(failure("could not write", copy, errno));
    }
  }
}

// The first 4 bytes of the digest as 8 lowercase hex digits.
std::string hash_text(EVP_MD_CTX* digest) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(digest, bytes.data(), &size) != 1 || size < 4) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 4; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xf];
  }
  return text;
}

// The source's file name for the stored name; "media" when it has none or it
// is not UTF-8.
std::string stored_file_name(const fs::path& source) {
  const std::string name = source.filename().string();
  if (name.empty() || name == "." || name == ".." || !core::is_valid_utf8(name)) return "media";
  return name;
}

void sync_folder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

Result<MediaItem> import_media_file(const fs::path& package_dir, const fs::path& source,
                                    std::optional<double> durationMs, bool hasAudio) {
  const auto kind = media_kind_of_path(source);
  if (!kind) return fail_with("not an image, video or audio file: " + core::path_display(source));

  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return fail_with(failure("could not read", source, errno));

  const fs::path media_dir = package_dir / "media";
  std::error_code folder_error;
  fs::create_directories(media_dir, folder_error);
  if (!folder_error && !fs::is_directory(media_dir)) {
    folder_error = std::make_error_code(std::errc::not_a_directory);
  }
  if (folder_error) {
    return fail_with("could not create the folder " + core::path_display(media_dir) + ": " +
                     folder_error.message());
  }

  // A name of its own per import, so concurrent imports never share a file.
  TemporaryFile copy(media_dir / (".import-" + core::new_id() + ".tmp"));
  FileDescriptor out(::open(copy.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!out.valid()) {
    const int error = errno;
    copy.release();  // not made, so nothing to remove
    return fail_with(failure("could not write", copy.path(), error));
  }

  DigestContext digest(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    return fail_with("could not compute the SHA-256 digest of " + core::path_display(source));
  }
  if (auto copied = copy_hashing(in.get(), source, out.get(), copy.path(), digest.get()); !copied) {
    return fail_with(copied.error());
  }
  if (::fsync(out.get()) != 0 || !out.close()) {
    return fail_with(failure("could not write", copy.path(), errno));
  }
  const std::string hash = hash_text(digest.get());
  if (hash.empty()) return fail_with("could not compute the SHA-256 digest of " + core::path_display(source));

  const std::string stored_name = hash + "-" + stored_file_name(source);
  const fs::path target = media_dir / stored_name;
  std::error_code status_error;
  // The same content under the same name is there already: keep that file.
  if (!fs::is_regular_file(target, status_error)) {
    if (::rename(copy.path().c_str(), target.c_str()) != 0) {
      return fail_with(failure("could not write", target, errno));
    }
    copy.release();
    sync_folder(media_dir);
  }

  MediaItem item;
  item.id = "m_" + hash;
  item.path = "media/" + stored_name;
  item.kind = *kind;
  item.durationMs = durationMs;
  item.hasAudio = hasAudio;
  item.alpha = false;
  item.origin = Json("import");
  return item;
}

}  // namespace kr::project
