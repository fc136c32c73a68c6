#include "update/update_download.hpp"

#include <fcntl.h>

#include <chrono>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "core/atomic_file.hpp"
#include "core/posix_file.hpp"
#include "core/sha256.hpp"
#include "net/http_client.hpp"
#include "platform/paths.hpp"
#include "update/update_common.hpp"

namespace kr::update {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kDigestMismatch = "the download does not match the release's SHA-256";

net::ClientSettings download_client_settings(const UpdateSettings& update) {
  net::ClientSettings settings;
  settings.user_agent = update_user_agent();
  settings.connect_timeout = 15s;
  settings.read_timeout = 60s;
  settings.low_speed = net::download_low_speed(update.download_low_speed_period);
  // A package is no text: a gzip coding would only make Content-Length
  // count other bytes than the ones hashed.
  settings.accept_gzip = false;
  settings.https_only = true;
  return settings;
}

std::string too_large_text(std::uint64_t limit, bool from_manifest) {
  if (from_manifest) {
    return "the download is larger than the " + std::to_string(limit) + " bytes the release announces";
  }
  return "the download is larger than 2 GiB";
}

// Removes the work folder with everything in it (failures ignored), then
// makes it again, private to the user.
Result<void, std::string> prepare_work_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (error) return fail(folder.parent_path().string() + ": " + error.message());
  auto made = core::make_folder(folder, 0700);
  if (!made) return fail(folder.string() + ": " + made.error().message());
  if (!*made) {
    // The old folder may have stayed (its removal failed): it is used once
    // it is a real folder of this user's, made private again.
    const auto status = core::link_status(folder);
    if (!status || !status->is_folder() || status->owner != core::this_user())
      return fail(folder.string() + ": " + std::make_error_code(std::errc::file_exists).message());
  }
  std::filesystem::permissions(folder, std::filesystem::perms(0700), error);
  if (error) return fail(folder.string() + ": " + error.message());
  return {};
}

}  // namespace

std::optional<std::filesystem::path> update_work_folder() {
  const auto cache = platform::user_folders().cache;
  if (!cache) return std::nullopt;
  return *cache / "update";
}

std::filesystem::path downloaded_package_path(const std::filesystem::path& work_folder, InstallKind kind) {
  return work_folder / std::string(wanted_asset_name(kind));
}

std::filesystem::path partial_download_path(const std::filesystem::path& destination) {
  std::filesystem::path partial = destination;
  partial += kPartialDownloadSuffix;
  return partial;
}

Result<void, std::string> download_update(const ReleaseAsset& asset, const std::filesystem::path& destination,
                                          const std::string& version, const RepaintRequest& repaint,
                                          const UpdateSettings& settings, Updater& updater) {
  const net::Client client(download_client_settings(settings));
  auto response = client.send(net::Request::get(asset.url));
  if (!response) return fail(response.error().display());
  if (response->status() >= 400) return fail(http_status_text(response->status(), response->url()));

  const std::uint64_t total = asset.size > 0 ? asset.size : response->content_length().value_or(0);
  const std::uint64_t limit = asset.size > 0 ? asset.size : kDefaultDownloadLimit;
  response->limit_body(limit);

  // Written under the partial name and renamed once whole and checked, so
  // that a download cut short (the program killed, too) never stands under
  // the package's name.
  const std::filesystem::path partial = partial_download_path(destination);
  // Held while it fills, so that another instance's start sweeps only one
  // that a killed download left.
  auto file = core::AtomicFile::create_at(partial, destination, core::StaleTemp::Replace, 0600);
  if (!file) return fail(partial.string() + ": " + file.error().message());
  core::Sha256 hash;
  std::vector<std::byte> buffer(kDownloadBufferBytes);
  std::uint64_t downloaded = 0;
  std::uint64_t reported = 0;
  while (true) {
    auto count = response->read(buffer);
    if (!count && count.error().kind == net::TransportKind::BodyTooLarge) return fail(too_large_text(limit, asset.size > 0));
    if (!count) {
      file->keep();
      return fail(count.error().display());
    }
    if (*count == 0) break;
    const auto bytes = std::span<const std::byte>(buffer).first(*count);
    hash.update(bytes);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto written = file->write(text); !written) {
      file->keep();
      return fail(written.error().message());
    }
    downloaded += *count;
    if (downloaded - reported >= kDownloadReportBytes) {
      reported = downloaded;
      updater.set_state(UpdateState::Downloading{version, downloaded, total});
      if (repaint) repaint();
    }
  }
  if (core::hex_lower(hash.finish()) != asset.sha256) return fail(std::string(kDigestMismatch));
  if (auto finished = file->finish(); !finished) {
    file->keep();
    return fail(partial.string() + ": " + finished.error().message());
  }
  if (auto moved = file->commit(); !moved) return fail(destination.string() + ": " + moved.error().message());
  return {};
}

void run_download_stage(const std::string& version, const std::string& page, const ReleaseAsset& asset,
                        InstallKind kind, const RepaintRequest& repaint, const UpdateSettings& settings,
                        Updater& updater) {
  updater.set_state(UpdateState::Downloading{version, 0, asset.size});
  if (repaint) repaint();
  auto outcome = [&]() -> Result<std::filesystem::path, std::string> {
    const auto folder = update_work_folder();
    if (!folder) return fail(std::string("there is no per-user cache folder (HOME is not set)"));
    KR_TRY(prepare_work_folder(*folder));
    auto destination = downloaded_package_path(*folder, kind);
    KR_TRY(download_update(asset, destination, version, repaint, settings, updater));
    return destination;
  }();
  if (!outcome) {
    update_log()->warn("update to v{} failed: {}", version, outcome.error());
    updater.set_state(UpdateState::InstallFailed{version, page, outcome.error()});
    return;
  }
  updater.store_pending_install(PendingInstall{kind, std::move(*outcome), asset.sha256});
  updater.set_state(UpdateState::Ready{version});
}

}  // namespace kr::update
