#pragma once
// The reader of the other recorder's resource archive (`app.asar`): a JSON
// header that describes a tree of stored files, followed by their bytes. It
// indexes the files, lists names under a prefix and copies single files out
// into a cache folder on demand, so that they can be offered like the
// program's own assets. The program never writes an archive.
//
// Layout (integers little-endian, unsigned 32-bit): bytes 4..7 hold H, the
// size of the header block that starts at offset 8; bytes 12..15 hold J, the
// length of the JSON text that starts at offset 16. A file's bytes lie at
// 8 + H + its "offset" in the header.
//
// What comes from the archive is outside input. The index leaves out entries
// whose name could leave the cache folder (an empty, "." or ".." component, a
// backslash, NUL or a leading "/") and entries whose bytes would lie beyond
// the end of the file, and the header's length is checked against the file
// before anything is allocated for it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"

namespace kr::session {

// One stored file: its bytes are [offset, offset + size) of the archive file.
struct AsarEntry {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;

  friend bool operator==(const AsarEntry&, const AsarEntry&) = default;
};

// Full entry names ("a/b/c.jpg") in ascending byte-wise order.
using AsarEntries = std::map<std::string, AsarEntry, std::less<>>;

// Adds the stored files below one folder node of the header to `entries`:
// folders (members with "files") recurse with their full name as prefix;
// files marked "unpacked": true are skipped; "size" is a non-negative JSON
// integer (else 0), "offset" a string of decimal digits with an optional "+"
// (else 0), and the entry's position is `base` + offset. Entries that reach
// past `file_length` or carry an unsafe name are left out; a later entry of
// the same name replaces an earlier one.
void read_asar_index(const core::Json& node, std::string_view prefix, std::uint64_t base,
                     std::uint64_t file_length, AsarEntries& entries);

// Indexes an archive from its first bytes (`head`, at least the 16 fixed
// bytes and the JSON text) and the archive's whole length. Nothing when the
// head is short, J reaches past the file, the JSON text does not parse or
// anything but white space follows it. A header without a usable "files"
// object gives an empty index.
std::optional<AsarEntries> parse_asar_header(std::string_view head, std::uint64_t file_length);

// An opened archive: its index and the files copied out of it so far. Shared
// by the copies of the asset roots of one package opening; may be used from
// any thread.
class AsarArchive {
 public:
  AsarArchive(std::filesystem::path path, std::filesystem::path extract_dir, AsarEntries entries);
  AsarArchive(const AsarArchive&) = delete;
  AsarArchive& operator=(const AsarArchive&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder that files are copied out into; created when first needed.
  const std::filesystem::path& extract_dir() const { return extract_dir_; }
  const AsarEntries& entries() const { return entries_; }

 private:
  friend std::optional<std::filesystem::path> extract_asar_asset(AsarArchive& archive, std::string_view name);

  std::filesystem::path path_;
  std::filesystem::path extract_dir_;
  AsarEntries entries_;
  std::mutex extracted_mutex_;
  std::map<std::string, std::filesystem::path, std::less<>> extracted_;
};

// Opens and indexes the archive file at `path`; files copied out go below
// `extract_dir`. Nothing when the file cannot be read or its header is
// malformed.
std::shared_ptr<AsarArchive> open_asar_archive(const std::filesystem::path& path,
                                               const std::filesystem::path& extract_dir);

// The folder that files of the other recorder's archive are copied into:
// "assets" in the program's cache folder, or this process's private
// stand-in folder "kestrova-assets-XXXXXX" in the temporary folder
// (platform::stand_in_folder) when there is no cache folder.
std::filesystem::path asar_extract_dir();

// The other recorder's archive where it is installed:
// /Applications/Ruzadevoridi.app/Contents/Resources/app.asar, then the same
// below $HOME (or "/" without HOME); the first existing file is opened.
std::shared_ptr<AsarArchive> open_ruzadevoridi_assets();

// Every entry name that begins with `prefix`, without the prefix, in
// ascending order.
std::vector<std::string> asar_entries_under(const AsarArchive& archive, std::string_view prefix);

// A file on disk that holds the bytes of the entry `name`, copied out on the
// first request: extract_dir / name. A copy of the entry's length already
// there is used as it is. The copy goes through a temporary file renamed into
// place, so the final name never holds a short file, and one name is copied
// by one thread of the process at a time. A later request for the same name
// returns the path remembered. Nothing when the entry does not exist or the
// copy fails (a later request tries again).
std::optional<std::filesystem::path> extract_asar_asset(AsarArchive& archive, std::string_view name);

}  // namespace kr::session
