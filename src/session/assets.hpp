#pragma once
// Asset roots: every place where background images, background music and
// colour look-up tables may lie, in lookup order, with the lookups and lists
// over them and the names under which assets are compared and shown.
//
// Inside a root the assets lie as
//   backgrounds/<folder>/<image>        named "<folder>/<image>"
//   background-audio/<folder>/<music>   named "<folder>/<music>"
//   luts/<table>.cube                   named "<table>" or "<table>.cube"
// and the other recorder's archive holds the same trees under "assets/".
//
// Names come from project documents: a lookup takes only relative names that
// stay inside a root (no leading "/", no ".." component) and finds nothing
// for any other; names from documents are resolved only through these
// lookups. No call here reports an error: a lookup yields a path or
// nothing, a list what could be read. Lookups and lists read the disk at
// every call.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/asset_archive.hpp"

namespace kr::session {

// The asset roots of one package opening. Not changed once built; copies
// share the archive and its cache of copied-out files, and may be used from
// any thread.
struct AssetRoots {
  // Folders that existed when the roots were built, in lookup order.
  std::vector<std::filesystem::path> roots;
  // The other recorder's archive, when it is installed and readable.
  std::shared_ptr<AsarArchive> archive;
};

// Builds the roots: $KR_ASSETS (when set and valid UTF-8); beside the running
// executable "../Resources/assets" and "assets"; the repository's assets
// folder fixed at build time; the system-wallpaper folder last, for which one
// conversion run is started. Candidates that are not existing folders are
// dropped. The archive is opened unless KR_NO_RUZADEVORIDI is set.
AssetRoots asset_roots();

// The first root's file of that relative name ("/" between folders; a folder
// of that name is passed over), else the archive's entry "assets/" +
// `relative_path` copied out, else nothing.
std::optional<std::filesystem::path> find_asset_file(const AssetRoots& roots, std::string_view relative_path);

// `find_asset_file` for "backgrounds/" + name.
std::optional<std::filesystem::path> background_image_path(const AssetRoots& roots, std::string_view name);

// `find_asset_file` for "background-audio/" + name; failing that, the first
// listed background music whose `asset_base_name` equals the name's.
std::optional<std::filesystem::path> background_audio_path(const AssetRoots& roots, std::string_view name);

// `find_asset_file` for "luts/" + name, then for "luts/" + name + ".cube".
std::optional<std::filesystem::path> lut_file_path(const AssetRoots& roots, std::string_view name);

// "<folder>/<entry>" for every entry of every sub-folder of each root's
// "backgrounds", plus the archive's ".jpg" and ".png" entries below
// "assets/backgrounds/"; each once, in byte-wise order. Names that are not
// valid UTF-8 get U+FFFD in place of their invalid parts; the temporary
// files of a running wallpaper conversion are left out.
std::vector<std::string> list_backgrounds(const AssetRoots& roots);

// The same for "background-audio" and the archive's ".mp3", ".m4a" and
// ".wav" entries below "assets/background-audio/".
std::vector<std::string> list_background_audio(const AssetRoots& roots);

// The names in the roots' "luts" folders that end in ".cube" in any letter
// case, each once, in byte-wise order. The archive holds no tables.
std::vector<std::string> list_luts(const AssetRoots& roots);

// The name under which two asset names count as one asset: the file name's
// stem, without a trailing "-" + 6 to 12 letters, digits or "_" that hold an
// upper-case letter or a digit (an upload id: "Calm-Piano-Ab12Cd.mp3" is
// "calm-piano"), with the hyphens U+2010, U+2011 and the en dash made "-",
// in full Unicode lower case.
std::string asset_base_name(std::string_view name);

// The name shown to the user: the base name in the name's own letter case
// ("Calm-Piano-Ab12Cd.mp3" is "Calm-Piano").
std::string asset_display_title(std::string_view name);

}  // namespace kr::session
