#include "session/asset_archive.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/path_locks.hpp"
#include "core/posix_file.hpp"
#include "platform/paths.hpp"
#include "core/atomic_file.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFixedHeader = 16;
constexpr std::size_t kCopyChunk = 1 << 20;

std::uint32_t read_le32(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// True for a relative name whose every "/"-separated component is a plain
// name: nothing that could climb out of, or jump beside, the cache folder.
bool is_safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

// "offset" is a string of decimal digits with an optional leading "+" that
// fits into 64 bits.
std::uint64_t entry_offset(const core::Json& value) {
  if (!value.is_string()) return 0;
  std::string_view text = value.get_ref<const std::string&>();
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return 0;
  std::uint64_t out = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return out;
}

std::uint64_t entry_size(const core::Json& value) {
  return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
}

std::optional<AsarEntry> file_entry(const core::Json& value, std::uint64_t base, std::uint64_t file_length) {
  std::uint64_t offset = 0, size = 0;
  if (value.is_object()) {
    if (const auto it = value.find("offset"); it != value.end()) offset = entry_offset(*it);
    if (const auto it = value.find("size"); it != value.end()) size = entry_size(*it);
  }
  // Overflow-safe: base + offset + size <= file_length.
  if (base > file_length || offset > file_length - base) return std::nullopt;
  const std::uint64_t start = base + offset;
  if (size > file_length - start) return std::nullopt;
  return AsarEntry{start, size};
}

// Keeps the copy-out of one destination to one thread of the process at a
// time, whichever archive handle asks.
core::PathLocks& destination_locks() {
  static auto* locks = new core::PathLocks;
  return *locks;
}

bool is_file_of_size(const fs::path& path, std::uint64_t size) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const auto length = fs::file_size(path, ec);
  return !ec && length == size;
}

// A temporary name beside the destination that no other writer uses: the
// process id and a counter tell concurrent copies (also from other
// processes) apart.
fs::path copy_temp_path(const fs::path& destination) {
  static std::atomic<unsigned> counter{0};
  return destination.parent_path() / ("." + destination.filename().string() + "." + std::to_string(::getpid()) +
                                      "-" + std::to_string(counter++) + ".part");
}

// Copies [entry.offset, entry.offset + entry.size) of the archive to
// `destination` in bounded chunks.
Result<void, std::error_code> copy_entry(const fs::path& archive, const AsarEntry& entry, const fs::path& destination) {
  std::error_code ec;
  fs::create_directories(destination.parent_path(), ec);
  if (ec) return fail(ec);
  KR_TRY_ASSIGN(const core::FileDescriptor in, core::FileDescriptor::open(archive, O_RDONLY));
  KR_TRY_ASSIGN(core::AtomicFile out, core::AtomicFile::create_at(copy_temp_path(destination), destination));
  std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, kCopyChunk)), '\0');
  std::uint64_t done = 0;
  while (done < entry.size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(entry.size - done, buffer.size()));
    KR_TRY_ASSIGN(const std::size_t n, core::read_at(in.get(), std::span(buffer.data(), want), entry.offset + done));
    if (n == 0) return fail(std::make_error_code(std::errc::io_error));  // the archive got shorter
    KR_TRY(out.write(std::string_view(buffer.data(), n)));
    done += n;
  }
  return out.commit();
}

}  // namespace

void read_asar_index(const core::Json& node, std::string_view prefix, std::uint64_t base,
                     std::uint64_t file_length, AsarEntries& entries) {
  if (!node.is_object()) return;
  const auto files = node.find("files");
  if (files == node.end() || !files->is_object()) return;
  for (const auto& [member, value] : files->items()) {
    std::string name = prefix.empty() ? member : std::string(prefix) + "/" + member;
    if (value.is_object() && value.contains("files")) {
      read_asar_index(value, name, base, file_length, entries);
      continue;
    }
    if (value.is_object()) {
      const auto unpacked = value.find("unpacked");
      if (unpacked != value.end() && unpacked->is_boolean() && unpacked->get<bool>()) continue;
    }
    if (!is_safe_entry_name(name)) continue;
    if (const auto entry = file_entry(value, base, file_length)) entries.insert_or_assign(std::move(name), *entry);
  }
}

std::optional<AsarEntries> parse_asar_header(std::string_view head, std::uint64_t file_length) {
  if (head.size() < kFixedHeader || file_length < kFixedHeader) return std::nullopt;
  const std::uint64_t header_size = read_le32(head, 4);
  const std::uint64_t json_length = read_le32(head, 12);
  if (json_length > file_length - kFixedHeader || json_length > head.size() - kFixedHeader) return std::nullopt;
  auto header = core::parse_json(head.substr(kFixedHeader, static_cast<std::size_t>(json_length)));
  if (!header) return std::nullopt;
  AsarEntries entries;
  read_asar_index(*header, "", 8 + header_size, file_length, entries);
  return entries;
}

AsarArchive::AsarArchive(fs::path path, fs::path extract_dir, AsarEntries entries)
    : path_(std::move(path)), extract_dir_(std::move(extract_dir)), entries_(std::move(entries)) {}

std::shared_ptr<AsarArchive> open_asar_archive(const fs::path& path, const fs::path& extract_dir) {
  auto file = core::FileDescriptor::open(path, O_RDONLY);
  if (!file) return nullptr;
  const int fd = file->get();
  const auto status = core::file_status(fd);
  if (!status || !status->is_regular()) return nullptr;
  const std::uint64_t file_length = status->size;
  // The fixed bytes first: they say how much more to read, which is checked
  // against the file's length before the buffer grows.
  std::string head(kFixedHeader, '\0');
  auto read_at = [&](std::size_t from) {
    const auto got = core::read_at(fd, std::span(head).subspan(from), from);
    return got && *got == head.size() - from;
  };
  if (file_length < kFixedHeader || !read_at(0)) return nullptr;
  const std::uint64_t json_length = read_le32(head, 12);
  if (json_length > file_length - kFixedHeader) return nullptr;
  head.resize(kFixedHeader + static_cast<std::size_t>(json_length));
  if (!read_at(kFixedHeader)) return nullptr;
  auto entries = parse_asar_header(head, file_length);
  if (!entries) return nullptr;
  return std::make_shared<AsarArchive>(path, extract_dir, std::move(*entries));
}

fs::path asar_extract_dir() {
  if (const auto cache = platform::user_folders().cache) return *cache / "assets";
  if (auto stand_in = platform::stand_in_folder("assets")) return *stand_in;
  // No private folder can be made: copying out fails, with the reason.
  return fs::path("/nonexistent") / "kestrova-assets";
}

std::shared_ptr<AsarArchive> open_ruzadevoridi_assets() {
  constexpr std::string_view kInstalled = "Applications/Ruzadevoridi.app/Contents/Resources/app.asar";
  const char* home = std::getenv("HOME");
  const fs::path candidates[] = {fs::path("/") / kInstalled, fs::path(home ? home : "/") / kInstalled};
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return open_asar_archive(candidate, asar_extract_dir());
  }
  return nullptr;
}

std::vector<std::string> asar_entries_under(const AsarArchive& archive, std::string_view prefix) {
  std::vector<std::string> out;
  for (auto it = archive.entries().lower_bound(prefix); it != archive.entries().end(); ++it) {
    if (!it->first.starts_with(prefix)) break;
    out.push_back(it->first.substr(prefix.size()));
  }
  return out;
}

std::optional<fs::path> extract_asar_asset(AsarArchive& archive, std::string_view name) {
  {
    std::lock_guard lock(archive.extracted_mutex_);
    if (const auto it = archive.extracted_.find(name); it != archive.extracted_.end()) return it->second;
  }
  const auto entry = archive.entries_.find(name);
  if (entry == archive.entries_.end()) return std::nullopt;
  auto destination = core::join_confined_relative(archive.extract_dir_, name);
  if (!destination) return std::nullopt;
  {
    const core::PathLocks::Hold guard(destination_locks(), *destination);
    if (!is_file_of_size(*destination, entry->second.size) && !copy_entry(archive.path_, entry->second, *destination))
      return std::nullopt;
  }
  std::lock_guard lock(archive.extracted_mutex_);
  archive.extracted_.insert_or_assign(std::string(name), *destination);
  return *destination;
}

}  // namespace kr::session
