#include "session/frame_background.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "core/files.hpp"
#include "core/log.hpp"
#include "render/color.hpp"
#include "render/image.hpp"
#include "session/file_stamp.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

constexpr render::Rgba kTransparent{0, 0, 0, 0};

// A background picture asked for: "image" (a path inside the package) or
// "system" (a name among the asset roots).
struct PictureRequest {
  std::string_view kind;
  std::string path;
};

std::optional<PictureRequest> picture_request(const project::Background& background) {
  if (background.type == "image") {
    const auto* text = background.image ? background.image->get_ptr<const core::Json::string_t*>() : nullptr;
    if (!text) return std::nullopt;
    return PictureRequest{"image", text->find('/') != std::string::npos ? *text : "assets/" + *text};
  }
  if (background.type == "unsplash") {
    const auto* object = background.unsplash ? background.unsplash->get_ptr<const core::Json::object_t*>() : nullptr;
    if (!object) return std::nullopt;
    const auto found = object->find("image");
    const auto* text = found != object->end() ? found->second.get_ptr<const core::Json::string_t*>() : nullptr;
    if (!text) return std::nullopt;
    return PictureRequest{"image", "assets/" + *text};
  }
  if (background.type == "system" && background.systemName) return PictureRequest{"system", *background.systemName};
  return std::nullopt;
}

// The file of a request, or none when it is not found or its path would
// leave its folder.
std::optional<fs::path> locate_picture(const PictureRequest& request, const fs::path& package_folder,
                                       const AssetRoots& roots) {
  if (request.kind == "system") return background_image_path(roots, request.path);
  auto joined = core::join_confined_relative(package_folder, request.path);
  if (!joined) return std::nullopt;
  return std::move(*joined);
}

BackgroundFileStamp stamp_of(std::optional<fs::path> path) {
  BackgroundFileStamp stamp;
  if (path) {
    const FileStamp file = file_stamp(*path);
    stamp.type = file.type;
    stamp.size = file.size;
    stamp.modified = file.modified;
  }
  stamp.path = std::move(path);
  return stamp;
}

// Reads and uploads the picture of `stamp`; why it failed otherwise.
Result<render::GpuImage> load_picture(const BackgroundFileStamp& stamp, const render::Gpu& gpu) {
  if (!stamp.path) return fail(Error{"The file was not found."});
  if (stamp.type == fs::file_type::not_found)
    return fail(Error{"The file " + core::path_display(*stamp.path) + " was not found."});
  if (stamp.type != fs::file_type::regular)
    return fail(Error{"The path " + core::path_display(*stamp.path) + " is not a regular file."});
  auto loaded = render::load_image_rgba(gpu, *stamp.path);
  if (!loaded) return fail(Error{loaded.error().text()});
  return std::move(*loaded);
}

}  // namespace

render::FrameBackground::LinearGradient gradient_background(const project::Gradient& gradient) {
  render::FrameBackground::LinearGradient out;
  out.stops.reserve(gradient.stops.size());
  for (const project::GradientStop& stop : gradient.stops)
    out.stops.push_back({render::parse_hex_color(stop.color).value_or(kTransparent), static_cast<float>(stop.at)});
  out.start = {static_cast<float>(gradient.start.x), static_cast<float>(gradient.start.y)};
  out.end = {static_cast<float>(gradient.end.x), static_cast<float>(gradient.end.y)};
  return out;
}

render::FrameBackground frame_background(const project::Background& background, const fs::path& package_folder,
                                         const AssetRoots& roots, const render::Gpu& gpu,
                                         std::optional<BackgroundCacheEntry>& cache) {
  if (background.type == "color")
    return render::FrameBackground::Color{render::parse_hex_color(background.color).value_or(kTransparent)};
  const auto request = picture_request(background);
  if (!request) return gradient_background(background.gradient);

  std::string key = std::string(request->kind) + ":" + request->path;
  const bool same_key = cache && cache->key == key;
  if (same_key && cache->image) return render::FrameBackground::Image{cache->image};

  BackgroundFileStamp stamp = stamp_of(locate_picture(*request, package_folder, roots));
  if (same_key && cache->failed == stamp) return gradient_background(background.gradient);

  auto picture = load_picture(stamp, gpu);
  if (!picture) {
    core::logger("kr_session")->warn("background {} {}: {}", request->kind, request->path, picture.error().text());
    cache = BackgroundCacheEntry{std::move(key), {}, std::move(stamp)};
    return gradient_background(background.gradient);
  }
  cache = BackgroundCacheEntry{std::move(key), *picture, std::nullopt};
  return render::FrameBackground::Image{std::move(*picture)};
}

render::FrameBackground frame_background(EditSession& session) {
  return frame_background(session.package.project.config.styles.background, session.package.path,
                          session.asset_roots, session.gpu, session.background_cache);
}

}  // namespace kr::session
