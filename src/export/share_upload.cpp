#include "export/share_upload.hpp"

#include <fcntl.h>

#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/json/json_pointer.hpp"
#include "core/log.hpp"
#include "core/utf8.hpp"
#include "net/backend.hpp"
#include "project/package/package_files.hpp"
#include "render/image.hpp"
#include "render/jpeg_writer.hpp"
#include "session/package_preview.hpp"

namespace kr::export_ {

namespace fs = std::filesystem;
using core::Json;

namespace {

constexpr std::uint64_t kShareCallSeconds = 15;
constexpr int kPosterQuality = 85;
constexpr std::string_view kHttpsPrefix = "https://";

std::shared_ptr<spdlog::logger> share_log() {
  static const auto log = core::logger("kr_export::share");
  return log;
}

// The project's id as the package stores it; empty when the package cannot
// be read.
std::string package_project_id(const fs::path& package) {
  auto files = project::read_package_files(package);
  if (!files) return {};
  return std::move(files->project.id);
}

bool is_plain_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(path, error));
}

// The package's preview image, rendered first when no regular file is there;
// none when there is still none. A link is never followed: it could lead the
// poster out of the package.
std::optional<fs::path> poster_source(const fs::path& package) {
  const fs::path png = package / "QuickLook" / "Preview.png";
  if (!is_plain_file(png)) {
    if (auto rendered = session::render_package_preview(package); !rendered)
      share_log()->info("no preview image for the poster: {}", rendered.error().chain());
  }
  if (!is_plain_file(png)) return std::nullopt;
  return png;
}

std::optional<std::string> text_at(const Json& value, std::string_view pointer) {
  const Json* found = core::json_pointer_find(value, pointer);
  if (!found || !found->is_string()) return std::nullopt;
  return found->get_ref<const std::string&>();
}

// Puts the poster at `address`; the share goes on whatever happens.
void put_poster(const net::Client& client, const std::string& address, const std::string& jpeg) {
  net::Request request;
  request.method = "PUT";
  request.url = address;
  request.header("Content-Type", "image/jpeg");
  request.body = jpeg;
  auto answer = client.send(std::move(request));
  if (!answer) share_log()->info("the poster upload failed ({})", answer.error().kind_name());
  else if (answer->status() >= 300) share_log()->info("the poster upload was refused ({})", answer->status());
}

// Streams the video to `address`; none on success, else the share's message.
std::optional<std::string> put_video(const net::Client& client, const std::string& address, const fs::path& video,
                                     std::uint64_t size, const core::CancelFlag& cancel,
                                     const ShareProgressCallback& progress) {
  auto file = core::FileDescriptor::open(video, O_RDONLY);
  if (!file) return "Could not read the rendered video: " + file.error().message();
  net::Request request;
  request.method = "PUT";
  request.url = address;
  request.header("Content-Type", "video/mp4");
  request.header("Content-Length", std::to_string(size));
  request.body_source = share_upload_reader(*file, size, cancel, progress);
  request.body_length = size;
  // Also stops the wait for the server's answer once the body is sent.
  request.cancelled = [cancel] { return cancel.is_cancelled(); };
  auto answer = client.send(std::move(request));
  const bool refused = answer && (answer->status() < 200 || answer->status() >= 300);
  if ((!answer || refused) && cancel.is_cancelled()) return std::string(kCancelledText);
  if (!answer) {
    share_log()->warn("the video upload stopped: {}", answer.error().display());
    return "The upload stopped (" + std::string(answer.error().kind_name()) +
           "). Check your connection and try again.";
  }
  if (refused)
    return "The upload was refused (" + std::to_string(answer->status()) + "). Try sharing again.";
  share_log()->info("uploaded the video ({} bytes)", size);
  return std::nullopt;
}

}  // namespace

Result<Json, std::string> call_share_function(const Json& request) {
  auto reply = net::backend_post_json("share", request, kShareCallSeconds);
  if (reply) return std::move(*reply);
  if (reply.error().status == 404 && reply.error().message == "not found")
    return fail(std::string("That link no longer exists."));
  return fail(reply.error().message);
}

Json share_create_request(std::string_view project_id, const VideoDetails& details, std::uint64_t video_bytes,
                          const ShareVideoInfo& info, std::optional<std::uint64_t> poster_bytes) {
  Json body = Json::object();
  body["action"] = "create";
  if (!project_id.empty()) body["project"] = std::string(project_id);
  body["title"] = details.title;
  const std::string description =
      core::is_valid_utf8(details.description) ? details.description : core::utf8_lossy(details.description);
  const std::string_view trimmed = core::trim_unicode_white_space(description);
  if (!trimmed.empty()) body["description"] = std::string(trimmed);
  if (!details.tags.empty()) body["tags"] = details.tags;
  body["bytes"] = video_bytes;
  body["width"] = info.width;
  body["height"] = info.height;
  body["duration_ms"] = info.duration_ms;
  if (poster_bytes) body["poster"] = *poster_bytes;
  return body;
}

std::optional<std::string> https_address(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (!text.starts_with(kHttpsPrefix)) return std::nullopt;
  return text;
}

std::optional<std::string> share_poster_jpeg(const fs::path& png) {
  auto bytes = core::read_file(png);
  if (!bytes) return std::nullopt;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  auto image = render::decode_image_rgba(std::span(data, bytes->size()), {.max_side = 65535});
  if (!image) {
    share_log()->info("the preview image is no picture: {}", image.error().text());
    return std::nullopt;
  }
  std::vector<std::uint8_t> rgb(std::size_t(image->width) * image->height * 3);
  for (std::size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
    rgb[j] = image->pixels[i];
    rgb[j + 1] = image->pixels[i + 1];
    rgb[j + 2] = image->pixels[i + 2];
  }
  auto jpeg = render::encode_jpeg_rgb(rgb, image->width, image->height, kPosterQuality);
  if (!jpeg) return std::nullopt;
  return std::move(*jpeg);
}

net::BodySource share_upload_reader(const core::FileDescriptor& file, std::uint64_t total, core::CancelFlag cancel,
                                    ShareProgressCallback progress) {
  const int fd = file.get();
  return [fd, total, cancel = std::move(cancel), progress = std::move(progress),
          sent = std::uint64_t{0}](std::span<std::byte> buffer) mutable -> Result<std::size_t, std::string> {
    if (cancel.is_cancelled()) return fail(std::string(kCancelledText));
    auto count = core::read_some(fd, std::span(reinterpret_cast<char*>(buffer.data()), buffer.size()));
    if (!count) return fail("Could not read the rendered video: " + count.error().message());
    const std::uint64_t before = sent;
    sent += *count;
    const std::uint64_t t = total == 0 ? 1 : total;
    if (progress && before * 100 / t != sent * 100 / t)
      progress(kShareStageUploading, float(double(sent) / double(t)));
    return *count;
  };
}

net::ClientSettings share_upload_client_settings() {
  using std::chrono::seconds;
  net::ClientSettings settings;
  settings.connect_timeout = seconds(15);
  settings.read_timeout = seconds(120);
  settings.write_timeout = seconds(120);
  settings.total_timeout = std::nullopt;
  settings.https_only = true;
  return settings;
}

Result<ShareLinks, std::string> share_upload(const fs::path& package, const fs::path& video,
                                             const VideoDetails& details, const ShareVideoInfo& info,
                                             const core::CancelFlag& cancel, const ShareProgressCallback& progress) {
  std::error_code error;
  const std::uint64_t size = fs::file_size(video, error);
  if (error) return fail("The rendered video is missing: " + error.message());

  const std::optional<fs::path> preview = poster_source(package);
  const std::optional<std::string> poster = preview ? share_poster_jpeg(*preview) : std::nullopt;
  std::optional<std::uint64_t> poster_bytes;
  if (poster) poster_bytes = poster->size();

  KR_TRY_ASSIGN(const Json created,
                call_share_function(share_create_request(package_project_id(package), details, size, info,
                                                         poster_bytes)));
  const std::optional<std::string> id = text_at(created, "/id");
  if (!id) return fail(std::string("The share server sent no link id."));
  const std::optional<std::string> video_address = https_address(core::json_pointer_find(created, "/upload/video"));
  if (!video_address) return fail(std::string("The share server sent no upload address."));

  const net::Client client(share_upload_client_settings());
  if (poster)
    if (auto poster_address = https_address(core::json_pointer_find(created, "/upload/poster")))
      put_poster(client, *poster_address, *poster);
  if (auto failed = put_video(client, *video_address, video, size, cancel, progress)) return fail(std::move(*failed));

  KR_TRY_ASSIGN(const Json completed, call_share_function(Json{{"action", "complete"}, {"id", *id}}));
  const std::optional<std::string> url = https_address(core::json_pointer_find(completed, "/url"));
  if (!url) return fail(std::string("The share server sent no link."));

  ShareLinks links{*url, std::nullopt, std::nullopt};
  if (auto files = call_share_function(Json{{"action", "get"}, {"id", *id}})) {
    links.video = https_address(core::json_pointer_find(*files, "/video"));
    links.poster = https_address(core::json_pointer_find(*files, "/poster"));
  }
  share_log()->info("shared {} as a link", package.filename().string());
  return links;
}

}  // namespace kr::export_
