#include "app/services/file_kinds.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "project/package/import.hpp"
#include "project/package/package_files.hpp"
#include "recording/metadata_writer.hpp"
#include "recording/video_probe.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

}  // namespace

bool is_package_extension(std::string_view extension) {
  return extension == project::kPackageExtension || extension == kRuzadevoridiExtension;
}

std::optional<std::string> path_extension(const fs::path& path) {
  std::optional<fs::path> last;
  for (const fs::path& part : path) {
    if (!part.empty() && part != ".") last = part;
  }
  if (!last || *last == ".." || *last == last->root_directory()) return std::nullopt;
  const std::string name = last->string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_audio_file(const fs::path& path) {
  static constexpr std::array<std::string_view, 9> kAudio{"wav", "mp3", "m4a", "aac", "ogg",
                                                         "aif", "caf", "flac", "aiff"};
  auto extension = path_extension(path);
  if (!extension) return false;
  return std::find(kAudio.begin(), kAudio.end(), core::ascii_lower(*extension)) != kAudio.end();
}

bool is_recording_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error) && fs::is_regular_file(path / recording::kMetadataFileName, error) &&
         !project::is_project_package(path);
}

bool is_openable_path(const fs::path& path) {
  // The name alone decides for packages; only videos need the file itself.
  if (auto extension = path_extension(path); extension && is_package_extension(core::ascii_lower(*extension)))
    return true;
  return recording::is_video_file(path) || is_recording_folder(path);
}

std::string unopenable_file_text(const fs::path& path) {
  const fs::path name = path.filename().empty() ? path.parent_path().filename() : path.filename();
  return "Kestrova cannot open “" + core::path_display(name.empty() ? path : name) +
         "”. It opens Kestrova and Ruzadevoridi projects, recordings, and videos in MP4, MOV or M4V.";
}

}  // namespace kr::app
