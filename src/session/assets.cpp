#include "session/assets.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/files.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "session/system_wallpapers.hpp"

#ifndef KR_SESSION_ASSETS_DIR
#define KR_SESSION_ASSETS_DIR ""
#endif

namespace kr::session {
namespace {

namespace fs = std::filesystem;

// A name from a document that stays inside whatever folder it is joined to.
bool is_confined_name(std::string_view name) { return core::join_confined_relative("root", name).has_value(); }

bool exists_as_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool exists_as_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The conversion's temporary files (".<name>.tmp.jpg"): a background picked
// from a list that showed one would vanish at its rename.
bool is_conversion_temp(std::string_view name) { return name.starts_with('.') && name.ends_with(".tmp.jpg"); }

bool ends_with_any(std::string_view name, std::initializer_list<std::string_view> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view s) { return name.ends_with(s); });
}

std::string entry_text(const fs::path& path) { return core::utf8_lossy(path.filename().string()); }

void sort_unique(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

// "<sub-folder>/<entry>" for each root's `folder`, then the archive's names
// below `archive_prefix` with one of `suffixes`.
std::vector<std::string> list_tree(const AssetRoots& roots, const char* folder, std::string_view archive_prefix,
                                   std::initializer_list<std::string_view> suffixes) {
  std::vector<std::string> names;
  for (const fs::path& root : roots.roots) {
    std::error_code ec;
    for (fs::directory_iterator sub(root / folder, ec), end; !ec && sub != end; sub.increment(ec)) {
      if (!exists_as_folder(sub->path())) continue;
      const std::string sub_name = entry_text(sub->path());
      std::error_code inner_error;
      for (fs::directory_iterator it(sub->path(), inner_error); !inner_error && it != end; it.increment(inner_error)) {
        std::string name = entry_text(it->path());
        if (!is_conversion_temp(name)) names.push_back(sub_name + "/" + name);
      }
    }
  }
  if (roots.archive) {
    for (std::string& name : asar_entries_under(*roots.archive, archive_prefix))
      if (name.size() >= 4 && ends_with_any(name, suffixes)) names.push_back(std::move(name));
  }
  sort_unique(names);
  return names;
}

std::string_view file_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view stem_of(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? file : file.substr(0, dot);
}

bool is_upload_suffix(std::string_view s) {
  if (s.size() < 6 || s.size() > 12) return false;
  bool marked = false;
  for (const char c : s) {
    const bool upper = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
    if (!upper && !digit && !(c >= 'a' && c <= 'z') && c != '_') return false;
    marked = marked || upper || digit;
  }
  return marked;
}

// U+2010 HYPHEN, U+2011 NON-BREAKING HYPHEN and U+2013 EN DASH become "-".
std::string unify_dashes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = core::next_code_point(text, i);
    if (c == 0x2010 || c == 0x2011 || c == 0x2013) out += '-';
    else core::append_utf8(out, c);
  }
  return out;
}

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) core::next_code_point(text, i);
  return count;
}

}  // namespace

AssetRoots asset_roots() {
  std::vector<fs::path> candidates;
  if (const char* assets = std::getenv("KR_ASSETS"); assets && core::is_valid_utf8(assets))
    candidates.emplace_back(assets);
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && executable.has_parent_path()) {
    candidates.push_back(executable.parent_path() / "../Resources/assets");
    candidates.push_back(executable.parent_path() / "assets");
  }
  if (const std::string_view built = KR_SESSION_ASSETS_DIR; !built.empty()) candidates.emplace_back(built);
  if (auto wallpapers = system_wallpapers_dir()) {
    spawn_system_wallpaper_sync(*wallpapers);
    candidates.push_back(std::move(*wallpapers));
  }

  AssetRoots roots;
  for (fs::path& candidate : candidates)
    if (exists_as_folder(candidate)) roots.roots.push_back(std::move(candidate));
  if (!std::getenv("KR_NO_RUZADEVORIDI")) roots.archive = open_ruzadevoridi_assets();
  return roots;
}

std::optional<fs::path> find_asset_file(const AssetRoots& roots, std::string_view relative_path) {
  if (!is_confined_name(relative_path)) return std::nullopt;
  for (const fs::path& root : roots.roots) {
    auto candidate = core::join_confined_relative(root, relative_path);
    if (candidate && exists_as_file(*candidate)) return std::move(*candidate);
  }
  if (!roots.archive) return std::nullopt;
  return extract_asar_asset(*roots.archive, "assets/" + std::string(relative_path));
}

std::optional<fs::path> background_image_path(const AssetRoots& roots, std::string_view name) {
  if (!is_confined_name(name)) return std::nullopt;
  return find_asset_file(roots, "backgrounds/" + std::string(name));
}

std::optional<fs::path> background_audio_path(const AssetRoots& roots, std::string_view name) {
  if (!is_confined_name(name)) return std::nullopt;
  if (auto found = find_asset_file(roots, "background-audio/" + std::string(name))) return found;
  const std::string base = asset_base_name(name);
  for (const std::string& entry : list_background_audio(roots))
    if (asset_base_name(entry) == base) return find_asset_file(roots, "background-audio/" + entry);
  return std::nullopt;
}

std::optional<fs::path> lut_file_path(const AssetRoots& roots, std::string_view name) {
  if (!is_confined_name(name)) return std::nullopt;
  if (auto found = find_asset_file(roots, "luts/" + std::string(name))) return found;
  return find_asset_file(roots, "luts/" + std::string(name) + ".cube");
}

std::vector<std::string> list_backgrounds(const AssetRoots& roots) {
  return list_tree(roots, "backgrounds", "assets/backgrounds/", {".jpg", ".png"});
}

std::vector<std::string> list_background_audio(const AssetRoots& roots) {
  return list_tree(roots, "background-audio", "assets/background-audio/", {".mp3", ".m4a", ".wav"});
}

std::vector<std::string> list_luts(const AssetRoots& roots) {
  std::vector<std::string> names;
  for (const fs::path& root : roots.roots) {
    std::error_code ec;
    for (fs::directory_iterator it(root / "luts", ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = entry_text(it->path());
      const std::string lower = core::ascii_lower(name);
      if (lower.size() >= 5 && lower.ends_with(".cube")) names.push_back(std::move(name));
    }
  }
  sort_unique(names);
  return names;
}

std::string asset_base_name(std::string_view name) {
  std::string_view stem = stem_of(file_part(name));
  if (const std::size_t dash = stem.rfind('-'); dash != std::string_view::npos && is_upload_suffix(stem.substr(dash + 1)))
    stem = stem.substr(0, dash);
  return unicode_lower(unify_dashes(stem));
}

std::string asset_display_title(std::string_view name) {
  const std::string stem = unify_dashes(stem_of(file_part(name)));
  const std::size_t keep = count_code_points(asset_base_name(name));
  std::size_t i = 0;
  for (std::size_t n = 0; n < keep && i < stem.size(); ++n) core::next_code_point(stem, i);
  return stem.substr(0, i);
}

}  // namespace kr::session
