#include "speech/model_store.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <map>
#include <system_error>

#include "core/atomic_file.hpp"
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
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t length = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };

  static std::optional<Identity> identity_of(const fs::path& file) {
    const auto st = core::file_status(file);
    if (!st) return std::nullopt;
    return Identity{st->device, st->inode, st->size, st->modified_ns};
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

// Why one source failed, in the terms the user is told: the kinds below,
// most telling first, with the source's own words for the log.
enum class SourceCause {
  LocalFile,    // the file could not be written here
  Untrusted,    // the server's certificate is not trusted
  WrongFile,    // what arrived is not the published file
  BrokenOff,    // the connection broke off or stalled
  Refused,      // an error status
  BadAnswer,    // an answer the client could not read
  Unreachable,  // no connection
  Offline,      // the name did not resolve: no network
  Cancelled,
};

struct SourceFailure {
  SourceCause cause = SourceCause::BadAnswer;
  // What went wrong in the transport's or the system's words, for the log;
  // for LocalFile the system's reason alone.
  std::string detail;
  int status = 0;
};

SourceFailure transport_failure(const net::TransportError& error) {
  switch (error.kind) {
    case net::TransportKind::Cancelled: return {SourceCause::Cancelled, "cancelled"};
    case net::TransportKind::DnsFailed: return {SourceCause::Offline, error.display()};
    case net::TransportKind::ConnectionFailed:
    case net::TransportKind::ProxyFailed:
    case net::TransportKind::ProxyUnauthorized: return {SourceCause::Unreachable, error.display()};
    case net::TransportKind::UntrustedCertificate: return {SourceCause::Untrusted, error.display()};
    case net::TransportKind::Io:
    case net::TransportKind::TimedOut:
    case net::TransportKind::BodyCut: return {SourceCause::BrokenOff, error.display()};
    default: return {SourceCause::BadAnswer, error.display()};
  }
}

// One source's whole answer, flushed under its temporary name, and the
// digest (lower-case hexadecimal) of what arrived.
struct StreamedSource {
  core::AtomicFile file;
  std::string digest;
};

// Streams the answer of one source into `part` (on its way to `target`)
// while hashing it, at most `max_bytes` of it. A stale `part` (left by an
// interrupted download, or a link planted there) is removed first, and the
// new file is created exclusively without following a link, so nothing the
// name pointed at is ever written. Errors: why this source failed (the part
// file removed).
Result<StreamedSource, SourceFailure> stream_source(const net::Client& client, const std::string& url,
                                                 const fs::path& part, const fs::path& target, std::uint64_t max_bytes,
                                                 const std::atomic<bool>& cancel, const FileProgressFn& progress) {
  const auto failed = [](SourceCause cause, std::string detail) {
    return fail(SourceFailure{cause, std::move(detail)});
  };
  net::Request request = net::Request::get(url);
  request.cancelled = [&cancel] { return cancel.load(std::memory_order_relaxed); };
  auto response = client.send(std::move(request));
  if (!response) return fail(transport_failure(response.error()));
  if (response->status() >= 400) {
    return fail(SourceFailure{SourceCause::Refused,
                              "the server answered with status " + std::to_string(response->status()),
                              response->status()});
  }
  const std::optional<std::uint64_t> announced = response->content_length();
  response->limit_body(max_bytes);

  auto file = core::AtomicFile::create_at(part, target);
  if (!file) return failed(SourceCause::LocalFile, file.error().message());
  const auto cut_short = [&](std::uint64_t received) {
    return failed(SourceCause::BrokenOff, "cut short after " + std::to_string(received) + " bytes");
  };

  core::Sha256 digest;
  std::vector<std::byte> buffer(kChunk);
  std::uint64_t received = 0;
  std::uint64_t reported = 0;
  while (true) {
    if (cancel.load(std::memory_order_relaxed)) return failed(SourceCause::Cancelled, "cancelled");
    auto count = response->read(buffer);
    if (!count) {
      if (count.error().kind == net::TransportKind::BodyCut) return cut_short(received);
      if (count.error().kind == net::TransportKind::BodyTooLarge) {
        return failed(SourceCause::WrongFile, "larger than its listed size of " + std::to_string(max_bytes) + " bytes");
      }
      return fail(transport_failure(count.error()));
    }
    if (*count == 0) break;
    const std::span<const std::byte> bytes(buffer.data(), *count);
    if (auto written = file->write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        !written) {
      return failed(SourceCause::LocalFile, written.error().message());
    }
    digest.update(bytes);
    received += *count;
    if (announced && received > *announced) return cut_short(received);
    if (received - reported >= kProgressStep) {
      if (progress) progress(received, announced);
      reported = received;
    }
  }
  if (announced && received != *announced) return cut_short(received);
  if (received != max_bytes) {
    return failed(SourceCause::WrongFile, "ended after " + std::to_string(received) +
                                              " bytes, not its listed size of " + std::to_string(max_bytes));
  }
  if (auto finished = file->finish(); !finished) return failed(SourceCause::LocalFile, finished.error().message());
  if (progress) progress(received, received);
  return StreamedSource{std::move(*file), core::hex_lower(digest.finish())};
}

// What a failed download says of its model: the one or two sentences the
// user reads. Addresses and the transport's words are in the log.
struct DownloadWords {
  // "the speech model", "the voice model".
  std::string_view model = "the speech model";
  // The bytes still missing when the download began (what it would fetch).
  std::uint64_t missing_bytes = 0;
  // The folder a copy the user has goes into, and what to put there (one
  // file's name, or none for a set: "the missing files").
  fs::path folder;
  std::string file_name;
  // Files on disk of the right length whose digest did not match.
  std::vector<std::string> mismatched;
};

std::string failure_reason(const SourceFailure& failure) {
  switch (failure.cause) {
    case SourceCause::Offline: return "this computer is offline";
    case SourceCause::Unreachable: return "the download server could not be reached";
    case SourceCause::Untrusted: return "the download server's certificate is not trusted by this computer";
    case SourceCause::BrokenOff: return "the connection broke off before the end";
    case SourceCause::Refused:
      return "the download server refused it (status " + std::to_string(failure.status) + ")";
    case SourceCause::WrongFile: return "what arrived is not the published file";
    case SourceCause::BadAnswer: return "the download server's answer could not be read";
    case SourceCause::LocalFile:
    case SourceCause::Cancelled: break;
  }
  return "it failed";
}

// The second sentence: what happens to a file on disk that did not match,
// else where a copy the user has goes.
std::string after_failure(const DownloadWords& words) {
  if (!words.mismatched.empty()) return mismatch_text(words.mismatched);
  if (!words.file_name.empty()) {
    return "Put " + words.file_name + " in " + shown_path(words.folder) + " to use a copy you have.";
  }
  return "Put the missing files in " + shown_path(words.folder) + " to use copies you have.";
}

std::string download_failure_text(const SourceFailure& failure, const DownloadWords& words) {
  if (failure.cause == SourceCause::LocalFile) {
    return "Could not save " + std::string(words.model) + " in " + shown_path(words.folder) + ": " +
           failure.detail + ".";
  }
  std::string text = "Could not download " + std::string(words.model);
  if (words.missing_bytes >= 500'000) text += " (" + megabytes_text(words.missing_bytes) + ")";
  return text + ": " + failure_reason(failure) + ". " + after_failure(words);
}

Result<void> download_with(const net::Client& client, const std::vector<std::string>& urls, const fs::path& target,
                           std::string_view sha256, std::uint64_t size, const std::atomic<bool>& cancel,
                           const FileProgressFn& progress, const DownloadWords& words) {
  if (sha256.empty()) return fail_with(no_checksum(target.filename().string()));
  const fs::path part = model_part_path(target);
  const auto remove_part = [&part] {
    std::error_code ignored;
    fs::remove(part, ignored);
  };
  std::optional<SourceFailure> telling;
  const auto failed_source = [&](const std::string& url, SourceFailure failure) {
    log()->warn("{}: {}", net::url_for_log(url), failure.detail);
    if (!telling || failure.cause < telling->cause) telling = std::move(failure);
  };
  for (const auto& url : urls) {
    if (cancel.load(std::memory_order_relaxed)) return fail_with("cancelled");
    log()->info("downloading {}", net::url_for_log(url));
    auto streamed = stream_source(client, url, part, target, size, cancel, progress);
    if (!streamed) {
      remove_part();
      if (cancel.load(std::memory_order_relaxed) || streamed.error().cause == SourceCause::Cancelled) {
        return fail_with("cancelled");
      }
      if (streamed.error().cause == SourceCause::LocalFile) {
        // A file that cannot be written here fails at every source alike.
        log()->warn("writing {}: {}", core::path_display(part), streamed.error().detail);
        return fail_with(download_failure_text(streamed.error(), words));
      }
      failed_source(url, std::move(streamed.error()));
    } else if (!core::ascii_iequals(streamed->digest, sha256)) {
      streamed->file.discard();
      failed_source(url, SourceFailure{SourceCause::WrongFile, "checksum " + streamed->digest + " does not match"});
    } else if (auto renamed = streamed->file.commit(); !renamed) {
      // A verified copy that cannot take its name is of no further use (it
      // goes with `streamed`).
      const std::string error = renamed.error().message();
      log()->warn("renaming {} to {}: {}", core::path_display(part), core::path_display(target), error);
      return fail_with(download_failure_text(SourceFailure{SourceCause::LocalFile, error}, words));
    } else {
      remember_verified(target, sha256);
      return {};
    }
  }
  if (!telling) return fail_with("Could not download " + std::string(words.model) + ": it has no source.");
  return fail_with(download_failure_text(*telling, words));
}

// One model set: its folder, the sub-folder its files need, its files in
// download order and the addresses of each.
struct ModelSet {
  std::string_view model;  // "the voice model"
  std::optional<fs::path> folder;
  std::string_view sub_folder;
  std::vector<ModelFile> files;
  std::function<std::vector<std::string>(const ModelFile&)> urls;
};

bool present_in_set(const fs::path& file, const ModelFile& listed) {
  std::error_code error;
  return fs::is_regular_file(fs::status(file, error)) && present_file_intact(file, listed.sha256, listed.size);
}

// Whether `file` is a regular file of `size` bytes, whatever it holds.
bool has_length(const fs::path& file, std::uint64_t size) {
  std::error_code error;
  if (!fs::is_regular_file(fs::status(file, error))) return false;
  const auto length = fs::file_size(file, error);
  return !error && length == size;
}

Result<fs::path> download_set(const ModelSet& set, const std::atomic<bool>& cancel,
                              const DownloadProgressFn& progress, const ModelStoreSettings& settings) {
  if (!set.folder) return fail_with("no folder for speech models");
  const fs::path& folder = *set.folder;
  DownloadWords words{.model = set.model, .folder = folder};
  std::error_code error;
  fs::create_directories(folder / set.sub_folder, error);
  if (error) {
    log()->warn("creating {}: {}", core::path_display(folder), error.message());
    return fail_with(download_failure_text(SourceFailure{SourceCause::LocalFile, error.message()}, words));
  }

  std::uint64_t total = 0;
  std::uint64_t base = 0;
  std::vector<bool> present;
  for (const auto& file : set.files) {
    const fs::path path = folder / file.relative_name;
    total += file.size;
    present.push_back(present_in_set(path, file));
    if (present.back()) {
      base += file.size;
    } else {
      words.missing_bytes += file.size;
      if (!file.sha256.empty() && has_length(path, file.size)) words.mismatched.push_back(file.relative_name);
    }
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
    KR_TRY(download_with(client, set.urls(file), target, file.sha256, file.size, cancel, file_progress, words));
    base += file.size;
    words.missing_bytes -= std::min(words.missing_bytes, file.size);
    std::erase(words.mismatched, file.relative_name);
  }
  return folder;
}

std::mutex& whisper_model_lock(WhisperModelSize size) {
  static std::array<std::mutex, 2> locks;
  return locks[size == WhisperModelSize::Small ? 1 : 0];
}

}  // namespace

std::string mismatch_text(const std::vector<std::string>& mismatched) {
  if (mismatched.empty()) return {};
  if (mismatched.size() == 1) {
    return "The " + mismatched.front() +
           " on this computer does not match the published file and will be downloaded again.";
  }
  return std::to_string(mismatched.size()) +
         " of its files on this computer do not match the published ones and will be downloaded again.";
}

namespace {

// The files of a model as they stand on disk (see ModelOnDisk).
ModelOnDisk on_disk(const std::optional<fs::path>& folder, const std::vector<ModelFile>& files) {
  ModelOnDisk state;
  for (const ModelFile& file : files) {
    if (!folder || !has_length(*folder / file.relative_name, file.size) || file.sha256.empty()) {
      state.missing_bytes += file.size;
      continue;
    }
    const fs::path path = *folder / file.relative_name;
    const auto identity = VerifiedFiles::identity_of(path);
    if (!identity) {
      state.missing_bytes += file.size;
      continue;
    }
    if (verified_files().known(verified_key(path, file.sha256), *identity) == false) {
      state.missing_bytes += file.size;
      state.mismatched.push_back(file.relative_name);
    }
  }
  return state;
}

}  // namespace

ModelOnDisk whisper_model_on_disk(WhisperModelSize size, const ModelStoreSettings& settings) {
  const auto path = whisper_model_path(size);
  const std::string name = whisper_model_file_name(size);
  const PinnedModelFile* pinned = find_pinned_file(settings.pinned, name);
  ModelFile file{name, {}, pinned ? std::string(pinned->sha256) : std::string(),
                 pinned ? pinned->size : whisper_model_bytes(size)};
  return on_disk(path ? std::optional<fs::path>(path->parent_path()) : std::nullopt, {file});
}

ModelOnDisk kokoro_model_on_disk(const ModelStoreSettings& settings) {
  return on_disk(kokoro_model_dir(), kokoro_model_files(settings));
}

ModelOnDisk clone_model_on_disk(const ModelStoreSettings& settings) {
  return on_disk(voice_clone_model_dir(), clone_model_files(settings));
}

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
  DownloadWords words{.model = "the speech model", .missing_bytes = size, .folder = target.parent_path(),
                      .file_name = target.filename().string()};
  if (has_length(target, size)) words.mismatched.push_back(words.file_name);
  return download_with(client, urls, target, sha256, size, cancel, progress, words);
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
  if (error) {
    log()->warn("creating {}: {}", core::path_display(folder), error.message());
    return fail_with(download_failure_text(SourceFailure{SourceCause::LocalFile, error.message()},
                                           DownloadWords{.model = "the speech model", .folder = folder}));
  }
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
  const ModelSet set{"the voice model", kokoro_model_dir(), "voices", kokoro_model_files(settings),
                     [&settings](const ModelFile& file) { return kokoro_file_urls(file, settings); }};
  return download_set(set, cancel, progress, settings);
}

Result<fs::path> download_clone_model(const std::atomic<bool>& cancel, const DownloadProgressFn& progress,
                                      const ModelStoreSettings& settings) {
  std::lock_guard lock(clone_model_lock());
  const ModelSet set{"the voice model", voice_clone_model_dir(), "onnx", clone_model_files(settings),
                     [](const ModelFile& file) { return std::vector<std::string>{file.source_url}; }};
  return download_set(set, cancel, progress, settings);
}

}  // namespace kr::speech
