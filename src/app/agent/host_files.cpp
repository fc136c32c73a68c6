#include "app/agent/host_files.hpp"

#include <cstdlib>
#include <system_error>

#include "core/utf8.hpp"
#include "library/music/music_download.hpp"
#include "project/package_folder.hpp"
#include "project/package/tree_copy.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCopyFailed = "could not copy it into the project: ";
// How often a name that another writer takes between the choice and the copy
// is chosen again.
constexpr int kPlacementTries = 8;

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

fs::path expand_user_path(std::string_view text) {
  const std::string_view trimmed = core::trim_unicode_white_space(text);
  if (trimmed.empty() || trimmed[0] != '~' || (trimmed.size() > 1 && !is_separator(trimmed[1]))) return fs::path(trimmed);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return fs::path(trimmed);
  std::string_view rest = trimmed.substr(1);
  while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
  return rest.empty() ? fs::path(home) : fs::path(home) / rest;
}

agent::TextResult<void> check_local_file(const fs::path& path) {
  std::error_code error;
  const fs::file_type type = fs::status(path, error).type();
  if (error || type == fs::file_type::not_found || type == fs::file_type::none || type == fs::file_type::directory) {
    return fail("no file at " + core::path_display(path));
  }
  if (type != fs::file_type::regular || path.filename().empty()) return fail(std::string("not a file"));
  return {};
}

agent::TextResult<std::string> import_file_into_assets(const fs::path& package_dir, const fs::path& source) {
  const std::string name = core::utf8_lossy(source.filename().string());
  if (name.empty()) return fail(std::string("not a file"));
  auto assets = project::package_subfolder(package_dir, "assets");
  if (!assets) return fail(assets.error().text());

  // The file itself, links followed: the copy below reads no link.
  std::error_code error;
  const fs::path file = fs::canonical(source, error);
  const std::uintmax_t size = error ? 0 : fs::file_size(file, error);
  if (error) return fail(std::string(kCopyFailed) + error.message());
  if (size > library::kMusicFileLimit) return fail(std::string(library::kTooLargeMessage));

  for (int attempt = 0;; ++attempt) {
    const project::IncomingPlacement placement = project::place_incoming_file(file, name, *assets);
    if (!placement.copy) return placement.name;
    const fs::path destination = *assets / placement.name;
    auto copied = project::copy_regular_file(file, destination);
    if (copied) return placement.name;
    // Another writer took the name meanwhile: choose again.
    const bool taken = copied.error().path() == destination &&
                       copied.error().text() == std::make_error_code(std::errc::file_exists).message();
    if (!taken || attempt + 1 == kPlacementTries) return fail(std::string(kCopyFailed) + copied.error().display());
  }
}

}  // namespace kr::app
