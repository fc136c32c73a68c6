#include "speech/model_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <system_error>

#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/project_error.hpp"
#include "core/sha256.hpp"
#include "core/unicode_case.hpp"
#include "net/http_client.hpp"
#include "net/url.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;

// Bytes read from the answer per step, written and hashed at once.
constexpr std::size_t kChunk = 65536;
// Progress is reported after each MiB received (and at each file's end).
constexpr std::uint64_t kProgressStep = 1048576;

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_transcribe");
  return logger;
}

net::ClientSettings download_client_settings(const ModelStoreSettings& settings) {
  return net::ClientSettings{
      .connect_timeout = std::chrono::seconds(30),
      .low_speed = net::download_low_speed(settings.low_speed_period),
      .max_redirects = 5,
      .accept_gzip = false,  // the body's bytes are the file's bytes
      .https_only = true,
  };
}

std::string no_checksum(std::string_view name) { return "this build has no checksum for " + std::string(name); }

// Files hashed in this process, by path and expected digest, each with the
// identity of the file that was hashed (device, inode, length, modification
// time) and whether it matched: a file replaced since is hashed again.
class VerifiedFiles {
 public:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t length = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };

  static std::optional<Identity> identity_of(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino, st.st_size,
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
  }

  // Whether the file matched when it was hashed, if it was and is unchanged.
  std::optional<bool> known(const std::string& key, const Identity& identity) const {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(key);
    if (found == files_.end() || found->second.first != identity) return std::nullopt;
    return found->second.second;
  }

  void remember(std::string key, const Identity& identity, bool matched) {
    std::lock_guard lock(mutex_);
    files_[std::move(key)] = {identity, matched};
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<Identity, bool>> files_;
};

VerifiedFiles& verified_files() {
  static VerifiedFiles files;
  return files;
}

std::string verified_key(const fs::path& file, std::string_view sha256) {
  std::error_code error;
  fs::path absolute = fs::absolute(file, error);
  if (error) absolute = file;
  std::string key = absolute.lexically_normal().string();
  key += '\n';
  key += core::ascii_lower(sha256);
  return key;
}

void remember_verified(const fs::path& file, std::string_view sha256) {
  if (const auto identity = VerifiedFiles::identity_of(file)) {
    verified_files().remember(verified_key(file, sha256), *identity, true);
  }
}

// True when `file` (present) may be used: it has exactly `size` bytes and
// its digest matches `sha256`. A file without a pinned digest is never used.
// Each file is hashed once per process, until it is replaced; one that
// cannot be read is tried again.
bool present_file_intact(const fs::path& file, std::string_view sha256, std::uint64_t size) {
  if (sha256.empty()) return false;
  const auto identity = VerifiedFiles::identity_of(file);
  if (!identity) return false;
  if (static_cast<std::uint64_t>(identity->length) != size) {
    log()->warn("{} has {} bytes, not the {} it must have; it is fetched again", core::path_display(file),
                identity->length, size);
    return false;
  }
  const std::string key = verified_key(file, sha256);
  if (const auto matched = verified_files().known(key, *identity)) return *matched;
  const auto digest = core::sha256_file_hex(file);
  if (!digest) {
    log()->warn("{} cannot be read to check it ({}); it is fetched again", core::path_display(file),
                digest.error().message());
    return false;
  }
  const bool matched = core::ascii_iequals(*digest, sha256);
  verified_files().remember(key, *identity, matched);
  if (!matched) log()->warn("{} does not match its checksum; it is fetched again", core::path_display(file));
  return matched;
}

// A new, empty `part`. A stale one (left by an interrupted download, or a
// link planted there) is removed first, and the new file is created
// exclusively without following a link, so nothing the name pointed at is
// ever written.
Result<core::FileDescriptor, std::error_code> create_part_file(const fs::path& part) {
  std::error_code ignored;
  fs::remove(part, ignored);
  return core::FileDescriptor::open(part, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
}

// Streams the answer of one source into `part` while hashing it, at most
// `max_bytes` of it: the digest (lower-case hexadecimal) of what arrived, or
// why this source failed.
Result<std::string, std::string> stream_source(const net::Client& client, const std::string& url,
                                               const fs::path& part, std::uint64_t max_bytes,
                                               const std::atomic<bool>& cancel, const FileProgressFn& progress) {
  const auto transport_failure = [&](const net::TransportError& error) {
    return error.kind == net::TransportKind::Cancelled ? std::string("cancelled") : error.display();
  };
  net::Request request = net::Request::get(url);
  request.cancelled = [&cancel] { return cancel.load(std::memory_order_relaxed); };
  auto response = client.send(std::move(request));
  if (!response) return fail(transport_failure(response.error()));
  if (response->status() >= 400) return fail("the server answered with status " + std::to_string(response->status()));
  const std::optional<std::uint64_t> announced = response->content_length();
  response->limit_body(max_bytes);

  auto file = create_part_file(part);
  if (!file) return fail("creating " + core::path_display(part) + ": " + file.error().message());
  const auto write_failure = [&](const std::error_code& error) {
    return "writing " + core::path_display(part) + ": " + error.message();
  };
  const auto cut_short = [](std::uint64_t received) {
    return "cut short after " + std::to_string(received) + " bytes";
  };

  core::Sha256 digest;
  std::vector<std::byte> buffer(kChunk);
  std::uint64_t received = 0;
  std::uint64_t reported = 0;
  while (true) {
    if (cancel.load(std::memory_order_relaxed)) return fail(std::string("cancelled"));
    auto count = response->read(buffer);
    if (!count) {
      if (count.error().kind == net::TransportKind::BodyCut) return fail(cut_short(received));
      if (count.error().kind == net::TransportKind::BodyTooLarge) {
        return fail("larger than its listed size of " + std::to_string(max_bytes) + " bytes");
      }
      return fail(transport_failure(count.error()));
    }
    if (*count == 0) break;
    const std::span<const std::byte> bytes(buffer.data(), *count);
    if (auto written = core::write_all(file->get(), std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                                     bytes.size()));
        !written) {
      return fail(write_failure(written.error()));
    }
    digest.update(bytes);
    received += *count;
    if (announced && received > *announced) return fail(cut_short(received));
    if (received - reported >= kProgressStep) {
      if (progress) progress(received, announced);
      reported = received;
    }
  }
  if (announced && received != *announced) return fail(cut_short(received));
  if (received != max_bytes) {
    return fail("ended after " + std::to_string(received) + " bytes, not its listed size of " +
                std::to_string(max_bytes));
  }
  if (auto synced = file->sync(); !synced) return fail(write_failure(synced.error()));
  if (auto closed = file->close(); !closed) return fail(write_failure(closed.error()));
  if (progress) progress(received, received);
  return core::hex_lower(digest.finish());
}

Result<void> download_with(const net::Client& client, const std::vector<std::string>& urls, const fs::path& target,
                           std::string_view sha256, std::uint64_t size, const std::atomic<bool>& cancel,
                           const FileProgressFn& progress) {
  if (sha256.empty()) return fail_with(no_checksum(target.filename().string()));
  const fs::path part = model_part_path(target);
  const auto remove_part = [&part] {
    std::error_code ignored;
    fs::remove(part, ignored);
  };
  std::vector<std::string> lines;
  for (const auto& url : urls) {
    if (cancel.load(std::memory_order_relaxed)) return fail_with("cancelled");
    log()->info("downloading {}", net::url_for_log(url));
    auto digest = stream_source(client, url, part, size, cancel, progress);
    if (!digest) {
      remove_part();
      if (cancel.load(std::memory_order_relaxed)) return fail_with("cancelled");
      lines.push_back(net::url_for_log(url) + ": " + digest.error());
    } else if (!core::ascii_iequals(*digest, sha256)) {
      remove_part();
      lines.push_back(net::url_for_log(url) + ": checksum " + *digest + " does not match");
    } else {
      std::error_code error;
      fs::rename(part, target, error);
      if (error) {
        // A verified copy that cannot take its name is of no further use.
        remove_part();
        return fail_with("renaming " + core::path_display(part) + " to " + core::path_display(target) + ": " +
                         error.message());
      }
      core::sync_folder(target.parent_path());
      remember_verified(target, sha256);
      return {};
    }
    log()->warn("{}", lines.back());
  }
  std::string message = "could not download the speech model:";
  for (const auto& line : lines) message += "\n" + line;
  return fail_with(std::move(message));
}

// One model set: its folder, the sub-folder its files need, its files in
// download order and the addresses of each.
struct ModelSet {
  std::optional<fs::path> folder;
  std::string_view sub_folder;
  std::vector<ModelFile> files;
  std::function<std::vector<std::string>(const ModelFile&)> urls;
};

bool present_in_set(const fs::path& file, const ModelFile& listed) {
  std::error_code error;
  return fs::is_regular_file(fs::status(file, error)) && present_file_intact(file, listed.sha256, listed.size);
}

Result<fs::path> download_set(const ModelSet& set, const std::atomic<bool>& cancel,
                              const DownloadProgressFn& progress, const ModelStoreSettings& settings) {
  if (!set.folder) return fail_with("no folder for speech models");
  const fs::path& folder = *set.folder;
  std::error_code error;
  fs::create_directories(folder / set.sub_folder, error);
  if (error) return fail_with("creating " + core::path_display(folder) + ": " + error.message());

  std::uint64_t total = 0;
  std::uint64_t base = 0;
  std::vector<bool> present;
  for (const auto& file : set.files) {
    total += file.size;
    present.push_back(present_in_set(folder / file.relative_name, file));
    if (present.back()) base += file.size;
  }
  // A set that cannot be completed is not begun.
  for (std::size_t i = 0; i < set.files.size(); ++i) {
    if (!present[i] && set.files[i].sha256.empty()) return fail_with(no_checksum(set.files[i].relative_name));
  }

  const net::Client client(download_client_settings(settings));
  for (std::size_t i = 0; i < set.files.size(); ++i) {
    const ModelFile& file = set.files[i];
    const fs::path target = folder / file.relative_name;
    if (present[i]) continue;
    if (present_in_set(target, file)) {  // put there since the start
      base += file.size;
      continue;
    }
    const FileProgressFn file_progress = [&](std::uint64_t received, std::optional<std::uint64_t>) {
      if (progress) progress(DownloadProgress{base + std::min(received, file.size), total});
    };
    KR_TRY(download_with(client, set.urls(file), target, file.sha256, file.size, cancel, file_progress));
    base += file.size;
  }
  return folder;
}

std::mutex& whisper_model_lock(WhisperModelSize size) {
  static std::array<std::mutex, 2> locks;
  return locks[size == WhisperModelSize::Small ? 1 : 0];
}

}  // namespace

fs::path model_part_path(const fs::path& target) {
  fs::path part = target;
  part.replace_extension("part");
  return part;
}

Result<void> download_model_file(const std::vector<std::string>& urls, const fs::path& target,
                                 std::string_view sha256, std::uint64_t size, const std::atomic<bool>& cancel,
                                 const FileProgressFn& progress, const ModelStoreSettings& settings) {
  if (sha256.empty()) return fail_with(no_checksum(target.filename().string()));
  const net::Client client(download_client_settings(settings));
  return download_with(client, urls, target, sha256, size, cancel, progress);
}

Result<fs::path> ensure_whisper_model(WhisperModelSize size, const std::atomic<bool>& cancel,
                                      const DownloadProgressFn& progress, const ModelStoreSettings& settings) {
  const auto path = whisper_model_path(size);
  if (!path) return fail_with("no folder for speech models");
  std::lock_guard lock(whisper_model_lock(size));
  const PinnedModelFile* pinned = find_pinned_file(settings.pinned, whisper_model_file_name(size));
  const std::string_view sha256 = pinned ? pinned->sha256 : std::string_view();
  const std::uint64_t bytes = pinned ? pinned->size : 0;
  std::error_code error;
  if (fs::is_regular_file(fs::status(*path, error)) && present_file_intact(*path, sha256, bytes)) return *path;

  const fs::path folder = path->parent_path();
  if (folder.empty()) return fail_with("models folder");
  fs::create_directories(folder, error);
  if (error) return fail_with("creating " + core::path_display(folder) + ": " + error.message());
  const FileProgressFn file_progress = [&](std::uint64_t received, std::optional<std::uint64_t> announced) {
    if (progress) progress(DownloadProgress{received, announced});
  };
  KR_TRY(download_model_file(whisper_model_urls(size, settings), *path, sha256, bytes, cancel, file_progress,
                             settings));
  return *path;
}

std::recursive_mutex& kokoro_model_lock() {
  static std::recursive_mutex lock;
  return lock;
}

std::recursive_mutex& clone_model_lock() {
  static std::recursive_mutex lock;
  return lock;
}

Result<fs::path> download_kokoro_files(const std::atomic<bool>& cancel, const DownloadProgressFn& progress,
                                       const ModelStoreSettings& settings) {
  std::lock_guard lock(kokoro_model_lock());
  const ModelSet set{kokoro_model_dir(), "voices", kokoro_model_files(settings),
                     [&settings](const ModelFile& file) { return kokoro_file_urls(file, settings); }};
  return download_set(set, cancel, progress, settings);
}

Result<fs::path> download_clone_model(const std::atomic<bool>& cancel, const DownloadProgressFn& progress,
                                      const ModelStoreSettings& settings) {
  std::lock_guard lock(clone_model_lock());
  const ModelSet set{voice_clone_model_dir(), "onnx", clone_model_files(settings),
                     [](const ModelFile& file) { return std::vector<std::string>{file.source_url}; }};
  return download_set(set, cancel, progress, settings);
}

}  // namespace kr::speech
