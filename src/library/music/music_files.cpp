#include "library/music/music_files.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <span>
#include <string>

#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/project_error.hpp"
#include "media/probe.hpp"
#include "project/package_folder.hpp"

namespace kr::library::music_detail {
namespace {

namespace fs = std::filesystem;

// Asks for huge pages under a large buffer about to be filled: a body of
// 150 MB otherwise takes some 38,000 page faults, which cost about as much
// as receiving it. Only a hint; nothing changes when the system says no.
void prefer_huge_pages(char* data, std::size_t size) {
  constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
  if (size < 4 * kHugePage) return;
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

const std::shared_ptr<spdlog::logger>& music_log() {
  static const auto logger = core::logger("kr_library::music");
  return logger;
}

std::string could_not_save(const fs::path& path, std::string_view reason, std::string_view what) {
  std::string text = "Could not save ";
  if (!what.empty()) (text += what) += ' ';
  return text + core::path_display(path) + ": " + std::string(reason) + ".";
}

Result<fs::path, std::string> package_assets_folder(const fs::path& package_dir) {
  auto folder = project::package_subfolder(package_dir, "assets");
  if (!folder) return fail(folder.error().text());
  return std::move(*folder);
}

std::string package_write_failure(const fs::path& package_dir, std::string message) {
  if (!project::check_package_folder(package_dir)) return std::string(project::kPackageFolderGone);
  return message;
}

std::optional<std::int64_t> file_write_time(const fs::path& path) {
  const auto status = core::file_status(path);
  if (!status) return std::nullopt;
  return status->modified_ns;
}

bool has_entry(const fs::path& path) { return core::link_status(path).has_value(); }

Result<core::AtomicFile, std::error_code> temp_file_beside(const fs::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  const std::string stem = target.stem().string();
  const std::string pid = std::to_string(::getpid());
  // A name left behind by a crash of an earlier process with the same id is
  // skipped, not reused.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path =
        target.parent_path() / ("." + stem + "." + pid + "-" + std::to_string(counter++) + ".part");
    auto file = core::AtomicFile::create_at(path, target, core::StaleTemp::Refuse);
    if (file) return std::move(*file);
    if (file.error() != std::errc::file_exists) return fail(file.error());
  }
  return fail(std::make_error_code(std::errc::file_exists));
}

Result<std::optional<std::string>, net::TransportError> read_limited_body(net::Response& response, std::uint64_t limit,
                                                                          core::ProgressCell* progress,
                                                                          const core::RepaintRequest& repaint) {
  constexpr std::size_t kPiece = 65'536;
  const std::optional<std::uint64_t> announced = response.content_length();
  response.limit_body(limit);
  std::string body;
  // Room for the announced body (when it may be taken) and one piece more,
  // so the last read, which may ask for more than is left, never moves the
  // body.
  const std::uint64_t expected = announced && *announced <= limit ? *announced : 0;
  body.reserve(static_cast<std::size_t>(expected) + kPiece);
  prefer_huge_pages(body.data(), body.capacity());
  // Pieces are read straight into the body's free end: one copy per byte.
  std::size_t size = 0;
  while (true) {
    if (body.size() < size + kPiece) {
      body.resize(std::max(size + kPiece, std::min(body.capacity(), size + 16 * kPiece)));
    }
    auto count = response.read(std::as_writable_bytes(std::span(body.data() + size, kPiece)));
    if (!count && count.error().kind == net::TransportKind::BodyTooLarge) return std::optional<std::string>();
    if (!count) return fail(std::move(count.error()));
    if (*count == 0) break;
    size += *count;
    if (announced && *announced != 0 && progress) {
      progress->store(static_cast<float>(static_cast<double>(size) / static_cast<double>(*announced)),
                      std::memory_order_relaxed);
      core::request_repaint(repaint);
    }
  }
  body.resize(size);
  return std::optional<std::string>(std::move(body));
}

Result<std::string, std::error_code> claim_free_name(core::AtomicFile& file, const fs::path& folder, std::string_view stem,
                                                     std::string_view extension) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = unique_file_path(folder, stem, extension);
    KR_TRY_ASSIGN(const bool claimed, file.claim(folder / name));
    if (claimed) return name;
  }
  return fail(std::make_error_code(std::errc::file_exists));
}

Result<void, std::string> check_whole_audio(const std::filesystem::path& file, std::uint32_t listed_seconds) {
  const auto refuse = [&](std::string_view why) -> Result<void, std::string> {
    music_log()->info("the downloaded sound {} is refused: {}", core::path_display(file), why);
    return fail(std::string(kNotWholeAudioMessage));
  };
  auto info = media::probe_media(file);
  if (!info) return refuse(info.error().display());
  const bool has_sound = std::any_of(info->streams.begin(), info->streams.end(),
                                     [](const media::StreamInfo& stream) { return stream.codec_type == "audio"; });
  if (!has_sound) return refuse("it has no sound");
  const std::optional<double> duration = media::media_duration_ms(*info);
  if (!duration || !(*duration > 0)) return refuse("it has no length");
  // Its header may still claim the whole length: what the packets hold counts.
  auto read = media::media_read_length_ms(file, "a:0");
  if (!read) return refuse(read.error().display());
  if (*read < *duration - std::max(1000.0, *duration * 0.02))
    return refuse("its sound ends at " + std::to_string(*read / 1000.0) + " s of the " +
                  std::to_string(*duration / 1000.0) + " s it claims");
  if (listed_seconds > 0 && *read < listed_seconds * 1000.0 - std::max(2000.0, listed_seconds * 50.0))
    return refuse("its sound ends at " + std::to_string(*read / 1000.0) + " s of the " +
                  std::to_string(listed_seconds) + " s listed");
  return {};
}

}  // namespace kr::library::music_detail

namespace kr::library {

std::string unique_file_path(const std::filesystem::path& folder, std::string_view stem, std::string_view extension) {
  const std::string tail = "." + std::string(extension);
  std::string name = std::string(stem) + tail;
  for (std::uint64_t n = 2; music_detail::has_entry(folder / name); ++n) name = std::string(stem) + " " + std::to_string(n) + tail;
  return name;
}

}  // namespace kr::library
