#include "app/services/command_line.hpp"

#include <system_error>

#include "recording/video_probe.hpp"
#include "app/services/file_kinds.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::optional<fs::path> command_line_open_path(std::span<const char* const> argv) {
  if (argv.size() < 2 || argv[1] == nullptr) return std::nullopt;
  fs::path path(argv[1]);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_directory(status)) return path;
  if (recording::is_video_file(path)) return path;
  if (auto extension = path_extension(path); extension && is_package_extension(*extension)) return path;
  // Nothing there at all: opening it says so, rather than nothing happening.
  if (!path.empty() && !fs::exists(status)) return path;
  return std::nullopt;
}

std::optional<std::string> command_line_refusal(std::span<const char* const> argv) {
  if (argv.size() < 2 || argv[1] == nullptr || command_line_open_path(argv)) return std::nullopt;
  const fs::path path(argv[1]);
  std::error_code ec;
  if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
  return unopenable_file_text(path);
}

}  // namespace kr::app
