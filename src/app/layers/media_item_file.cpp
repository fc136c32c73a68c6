#include "app/layers/media_item_file.hpp"

#include <algorithm>
#include <optional>

#include "core/project_error.hpp"
#include "media/probe.hpp"
#include "project/editing/media_import.hpp"
#include "project/package_folder.hpp"

namespace kr::app {

Result<project::MediaItem, std::string> media_item_from_file(const std::filesystem::path& package_dir,
                                                             const std::filesystem::path& path) {
  const std::string shown = core::path_display(path);
  const std::optional<project::MediaKind> kind = project::media_kind_of_path(path);
  if (!kind || *kind == project::MediaKind::Audio) return fail(shown + " is not an image or a video");
  if (auto there = project::check_package_folder(package_dir); !there) {
    return fail("could not add " + shown + ": " + there.error().text());
  }

  std::optional<double> duration_ms;
  bool has_audio = false;
  if (*kind == project::MediaKind::Video) {
    auto probe = media::probe_media(path);
    if (!probe) return fail("could not read " + shown + ": " + probe.error().display());
    duration_ms = media::media_duration_ms(*probe);
    has_audio = std::any_of(probe->streams.begin(), probe->streams.end(),
                            [](const media::StreamInfo& stream) { return stream.codec_type == "audio"; });
  }

  if (auto media = project::package_subfolder(package_dir, "media"); !media) {
    return fail("could not add " + shown + ": " + media.error().text());
  }
  auto item = project::import_media_file(package_dir, path, duration_ms, has_audio);
  if (!item) return fail("could not add " + shown + ": " + item.error().text());
  return std::move(*item);
}

}  // namespace kr::app
