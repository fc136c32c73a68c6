#include "app/layers/media_item_file.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/log.hpp"
#include "core/project_error.hpp"
#include "media/probe.hpp"
#include "project/editing/media_import.hpp"
#include "project/package_folder.hpp"
#include "render/image.hpp"

namespace kr::app {
namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::media_import"); }

// Refuses a picture the compositor could not load (it would be placed on its
// lane and never drawn): one wider or taller than the largest texture side,
// or with more pixels than a picture may hold.
Result<void, std::string> check_picture_size(const std::filesystem::path& path, const std::string& shown) {
  auto probe = media::probe_media(path);
  if (!probe) {
    log()->warn("ffprobe cannot read the picture {}: {}", shown, probe.error().display());
    return fail("could not read " + shown + ": " + std::string(kNotAReadablePicture));
  }
  const auto picture = std::find_if(probe->streams.begin(), probe->streams.end(),
                                    [](const media::StreamInfo& stream) { return stream.codec_type == "video"; });
  if (picture == probe->streams.end() || !picture->width || !picture->height)
    return fail("could not read " + shown + ": it holds no picture");
  const render::ImageLimits limits;
  const std::uint32_t width = *picture->width;
  const std::uint32_t height = *picture->height;
  const std::string size = std::to_string(width) + " \u00d7 " + std::to_string(height) + " pixels";
  if (width > limits.max_side || height > limits.max_side)
    return fail("could not add " + shown + ": the picture is " + size + ", and a picture may be at most " +
                std::to_string(limits.max_side) + " pixels wide and high");
  if (std::uint64_t{width} * height > limits.max_pixels)
    return fail("could not add " + shown + ": the picture is " + size + ", more than the " +
                std::to_string(limits.max_pixels / 1'000'000) + " million pixels a picture may hold");
  // The compositor decodes the picture as this does: one that does not
  // decode whole (another format, a damaged or cut file) would be a blank
  // layer.
  if (auto decoded = render::read_image_file(path, limits); !decoded) {
    log()->warn("the picture {} does not decode: {}", shown, decoded.error().message);
    if (decoded.error().kind == render::ImageError::Kind::Io)
      return fail("could not read " + shown + ": " + decoded.error().message);
    return fail("could not read " + shown + ": " + std::string(kNotAReadablePicture));
  }
  return {};
}

}  // namespace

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
  if (*kind == project::MediaKind::Image) {
    KR_TRY(check_picture_size(path, shown));
  } else if (*kind == project::MediaKind::Video) {
    auto probe = media::probe_media(path);
    if (!probe) {
      log()->warn("ffprobe cannot read the video {}: {}", shown, probe.error().display());
      return fail("could not read " + shown + ": " + std::string(kNotAReadableVideo));
    }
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
