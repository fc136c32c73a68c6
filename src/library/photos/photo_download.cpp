#include "library/photos/photo_download.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <system_error>
#include <utility>

#include "core/log.hpp"
#include "net/backend.hpp"
#include "net/http_client.hpp"
#include "net/url.hpp"
#include "platform/paths.hpp"
#include "render/image.hpp"
#include "library/music/music_download.hpp"
#include "library/music/music_files.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kestrova::unsplash");
  return logger;
}

bool is_unsplash_image(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  return url.starts_with(kScheme) && url.substr(kScheme.size()).starts_with(kUnsplashImageHost) &&
         url.substr(kScheme.size() + kUnsplashImageHost.size()).starts_with('/');
}

net::ClientSettings image_client_settings() {
  net::ClientSettings settings;
  settings.total_timeout = 60s;
  // A server that stalls part way fails the download before the whole limit.
  settings.low_speed = net::download_low_speed(20s);
  // The announced length must count the image's own bytes.
  settings.accept_gzip = false;
  settings.https_only = true;
  return settings;
}

// With `whole_picture`, only a body that decodes as a picture to its last
// row is written.
Result<void, std::string> download_with(const net::Client& client, std::string_view url, const fs::path& target,
                                        std::uint64_t limit, core::ProgressCell* progress,
                                        const core::RepaintRequest& repaint, bool whole_picture = false) {
  if (!is_unsplash_image(url)) return fail(std::string("not an Unsplash image"));
  auto response = client.send(net::Request::get(std::string(url)));
  if (!response) return fail("download failed: " + response.error().display());
  if (response->status() >= 400) {
    return fail("download failed: the image host answered with status " + std::to_string(response->status()));
  }
  auto bytes = music_detail::read_limited_body(*response, limit, progress, repaint);
  if (!bytes) return fail("download failed: " + bytes.error().display());
  if (!*bytes) return fail(std::string("image too large"));
  // A server that closes early without having said the length sends what
  // looks like a whole body: only a picture that decodes to its last row is
  // kept, and nothing takes the image's name otherwise.
  const std::string& body = **bytes;
  if (!whole_picture) return write_file_atomically(target, body, "the image");
  if (auto picture = render::decode_image_rgba(
          std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())); !picture) {
    log()->info("the download of {} is no whole picture: {}", net::url_for_log(url), picture.error().message);
    return fail(std::string(kNotAWholeImage));
  }
  return write_file_atomically(target, body, "the image");
}

// The image address a download ping answered with, sized and typed for a
// background; the photo's full address when the reply names none.
std::string full_image_address(const core::Json& reply, const Photo& photo) {
  if (!reply.is_object()) return photo.full;
  const auto found = reply.find("url");
  if (found == reply.end() || !found->is_string()) return photo.full;
  std::string url = found->get<std::string>();
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += "w=3840&fm=jpg&q=85";
  return url;
}

}  // namespace

std::string safe_file_id(std::string_view id) {
  std::string out;
  out.reserve(id.size());
  for (const char c : id) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
    if (keep) out.push_back(c);
  }
  return out;
}

std::optional<fs::path> photo_thumbnail_folder() {
  const auto cache = platform::user_folders().cache;
  if (!cache) return std::nullopt;
  return *cache / "unsplash";
}

Result<void, std::string> download_unsplash_image(std::string_view url, const fs::path& target, std::uint64_t limit,
                                                  core::ProgressCell* progress, const core::RepaintRequest& repaint) {
  const net::Client client(image_client_settings());
  return download_with(client, url, target, limit, progress, repaint);
}

Result<FetchedPhoto, std::string> fetch_unsplash_photo(Photo photo, const fs::path& package_dir,
                                                       core::ProgressCell* progress, const core::RepaintRequest& repaint) {
  core::Json ping = core::Json::object();
  ping["download"] = photo.downloadLocation;
  KR_TRY_ASSIGN(const core::Json reply, net::call_backend_function("unsplash", ping, 15));
  const std::string url = full_image_address(reply, photo);

  KR_TRY_ASSIGN(const fs::path folder, music_detail::package_assets_folder(package_dir));
  fs::path target = folder / ("unsplash-" + safe_file_id(photo.id) + ".jpg");
  // The package may go during the download; nothing makes it again.
  const net::Client client(image_client_settings());
  if (auto downloaded = download_with(client, url, target, kFullImageLimit, progress, repaint, true); !downloaded)
    return fail(music_detail::package_write_failure(package_dir, std::move(downloaded.error())));
  return FetchedPhoto{std::move(photo), std::move(target)};
}

void photo_fetch_worker(core::Sender<FetchMessage> sender, Photo photo, fs::path package_dir,
                        std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint) {
  const std::string id = photo.id;
  FetchMessage message = fetch_unsplash_photo(std::move(photo), package_dir, progress.get(), repaint);
  if (!message) log()->info("photo {} not fetched: {}", id, message.error());
  sender.send(std::move(message));
  core::request_repaint(repaint);
}

core::Receiver<FetchMessage> spawn_photo_fetch(Photo photo, fs::path package_dir,
                                               std::shared_ptr<core::ProgressCell> progress, core::RepaintRequest repaint) {
  auto [sender, receiver] = core::make_channel<FetchMessage>();
  core::spawn_named("photo-fetch", [sender = std::move(sender), photo = std::move(photo),
                                    package_dir = std::move(package_dir), progress = std::move(progress),
                                    repaint = std::move(repaint)]() mutable {
    photo_fetch_worker(std::move(sender), std::move(photo), std::move(package_dir), std::move(progress),
                       std::move(repaint));
  }).detach();
  return std::move(receiver);
}

void photo_thumbnail_worker(core::Sender<ThumbnailReady> sender, fs::path folder, std::vector<ThumbnailJob> jobs,
                            core::RepaintRequest repaint) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const net::Client client(image_client_settings());
  for (ThumbnailJob& job : jobs) {
    fs::path path = folder / (safe_file_id(job.id) + ".jpg");
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
      auto downloaded = download_with(client, job.thumb, path, kThumbnailLimit, nullptr, repaint);
      if (!downloaded) {
        log()->debug("thumbnail of photo {} not downloaded: {}", job.id, downloaded.error());
        continue;
      }
    }
    sender.send(ThumbnailReady{std::move(job.id), std::move(path)});
    core::request_repaint(repaint);
  }
}

core::Receiver<ThumbnailReady> spawn_photo_thumbnails(fs::path folder, std::vector<ThumbnailJob> jobs,
                                                      core::RepaintRequest repaint) {
  auto [sender, receiver] = core::make_channel<ThumbnailReady>();
  core::spawn_named("photo-thumbnails", [sender = std::move(sender), folder = std::move(folder),
                                         jobs = std::move(jobs), repaint = std::move(repaint)]() mutable {
    photo_thumbnail_worker(std::move(sender), std::move(folder), std::move(jobs), std::move(repaint));
  }).detach();
  return std::move(receiver);
}

}  // namespace kr::library
