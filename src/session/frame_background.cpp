#include "session/frame_background.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/log.hpp"
#include "render/color.hpp"
#include "render/image.hpp"
#include "render/texture.hpp"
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

// The picture file read, decoded and premultiplied, as
// `render::load_image_rgba` makes it before it uploads it.
Result<render::RgbaImage, render::ImageError> decode_picture_file(const fs::path& path,
                                                                  const render::ImageLimits& limits) {
  KR_TRY_ASSIGN(render::RgbaImage image, render::read_image_file(path, limits));
  render::premultiply_rgba8(image.pixels);
  return image;
}

// The pixels a job decoded for `key` and `stamp`, uploaded; none when the
// job is for another picture or ended without them.
std::optional<Result<render::GpuImage>> take_decoded(std::optional<BackgroundDecodeJob>* decode,
                                                    const std::string& key, const BackgroundFileStamp& stamp,
                                                    const render::Gpu& gpu) {
  if (!decode || !*decode) return std::nullopt;
  BackgroundDecodeJob job = std::move(**decode);
  decode->reset();
  if (job.key != key || !(job.stamp == stamp)) return std::nullopt;
  auto pixels = job.pixels.wait();
  if (!pixels) return std::nullopt;
  if (!*pixels) return Result<render::GpuImage>(fail(Error{pixels->error().text()}));
  const render::RgbaImage& image = **pixels;
  auto texture = render::create_rgba_texture(gpu, image.width, image.height, image.pixels,
                                             core::path_display(*stamp.path));
  if (!texture) return Result<render::GpuImage>(fail(Error{texture.error().text()}));
  return Result<render::GpuImage>(std::move(*texture));
}

}  // namespace

std::optional<BackgroundDecodeJob> start_background_decode(const project::Background& background,
                                                           const fs::path& package_folder, const AssetRoots& roots,
                                                           const render::Gpu& gpu) {
  if (background.type == "color") return std::nullopt;
  const auto request = picture_request(background);
  if (!request) return std::nullopt;
  BackgroundFileStamp stamp = stamp_of(locate_picture(*request, package_folder, roots));
  if (!stamp.path || stamp.type != fs::file_type::regular) return std::nullopt;
  render::ImageLimits limits;
  limits.max_side = gpu.max_texture_size();
  auto [sender, receiver] = core::make_reply<Result<render::RgbaImage, render::ImageError>>();
  core::spawn_named("background", [sender = std::move(sender), path = *stamp.path, limits]() mutable {
    (void)std::move(sender).send(decode_picture_file(path, limits));
  }).detach();
  return BackgroundDecodeJob{std::string(request->kind) + ":" + request->path, std::move(stamp), std::move(receiver)};
}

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
                                         std::optional<BackgroundCacheEntry>& cache,
                                         std::optional<BackgroundDecodeJob>* decode) {
  if (background.type == "color")
    return render::FrameBackground::Color{render::parse_hex_color(background.color).value_or(kTransparent)};
  const auto request = picture_request(background);
  if (!request) return gradient_background(background.gradient);

  std::string key = std::string(request->kind) + ":" + request->path;
  const bool same_key = cache && cache->key == key;
  if (same_key && cache->image) return render::FrameBackground::Image{cache->image};

  BackgroundFileStamp stamp = stamp_of(locate_picture(*request, package_folder, roots));
  if (same_key && cache->failed == stamp) return gradient_background(background.gradient);

  std::optional<Result<render::GpuImage>> decoded = take_decoded(decode, key, stamp, gpu);
  auto picture = decoded ? std::move(*decoded) : load_picture(stamp, gpu);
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
                          session.asset_roots, session.gpu, session.background_cache, &session.background_decode);
}

}  // namespace kr::session
