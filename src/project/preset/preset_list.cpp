#include "project/preset/preset_list.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "project/package/file_names.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOwnExtension = "kestrovapreset";
constexpr std::string_view kOtherExtension = "ruzadevoridipreset";

// The last name of `path`, as raw bytes: trailing separators and "." parts
// name nothing, ".." and roots have no name.
std::optional<std::string> last_name(const fs::path& path) {
  fs::path p = path;
  for (;;) {
    const fs::path name = p.filename();
    if (name == "..") return std::nullopt;
    if (!name.empty() && name != ".") return name.string();
    if (!p.has_relative_path()) return std::nullopt;
    fs::path parent = p.parent_path();
    if (parent == p) return std::nullopt;
    p = std::move(parent);
  }
}

// The position of the "." that starts a name's extension, or npos.
std::size_t extension_dot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

// The sort key of a display name: its full Unicode lower-case mapping.
std::string sort_key(const std::string& name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  text.toLower(icu::Locale::getRoot());
  std::string key;
  text.toUTF8String(key);
  return key;
}

}  // namespace

std::optional<fs::path> presets_dir() {
  const char* home = std::getenv("HOME");
  if (!home) return std::nullopt;
  return fs::path(home) / "Documents" / "Kestrova Presets";
}

bool is_preset_bundle_name(const fs::path& path) {
  const auto extension = bundle_extension(path);
  return extension && (*extension == kOwnExtension || *extension == kOtherExtension);
}

std::optional<std::string> bundle_extension(const fs::path& path) {
  auto name = last_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = extension_dot(*name);
  if (dot == std::string_view::npos) return std::nullopt;
  return name->substr(dot + 1);
}

std::vector<Preset> list_presets(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return {};
  std::vector<std::pair<std::string, Preset>> keyed;
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    const fs::path& path = entries->path();
    if (!is_preset_bundle_name(path)) continue;
    auto preset = load_preset(path);
    if (!preset) continue;
    std::string key = sort_key(preset_name_from_path(*preset));
    keyed.emplace_back(std::move(key), std::move(*preset));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Preset> presets;
  presets.reserve(keyed.size());
  for (auto& [key, preset] : keyed) presets.push_back(std::move(preset));
  return presets;
}

std::optional<std::string> bundle_stem(const fs::path& path) {
  auto name = last_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = extension_dot(*name);
  if (dot != std::string_view::npos) name->resize(dot);
  return core::utf8_lossy(*name);
}

std::string preset_name_from_path(const Preset& preset) {
  if (preset.meta.name) return *preset.meta.name;
  return bundle_stem(preset.path).value_or(std::string());
}

fs::path preset_path(const fs::path& folder, std::string_view name) {
  return folder / (sanitize_file_name(name) + "." + std::string(kOwnExtension));
}

bool preset_name_taken(const fs::path& folder, std::string_view name) {
  const std::string wanted = sanitize_file_name(name);
  for (const Preset& preset : list_presets(folder)) {
    if (core::ascii_iequals(preset_name_from_path(preset), wanted)) return true;
    const auto stem = bundle_stem(preset.path);
    if (stem && core::ascii_iequals(*stem, wanted)) return true;
  }
  return false;
}

}  // namespace kr::project
