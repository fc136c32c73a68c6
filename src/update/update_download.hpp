#pragma once
// The download stage of the update check: the release's package fetched into
// a private work folder, hashed while it is written and checked against the
// manifest's SHA-256, then recorded as the `PendingInstall`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "update/release_manifest.hpp"
#include "update/update_state.hpp"

namespace kr::update {

// The largest download taken when the manifest gives no size: 2 GiB. With a
// size, no byte more than it is taken.
inline constexpr std::uint64_t kDefaultDownloadLimit = std::uint64_t{2} << 30;

// The body is read and written through one buffer of this size, and the
// state reports progress whenever this many more bytes have arrived.
inline constexpr std::size_t kDownloadBufferBytes = 256 * 1024;
inline constexpr std::uint64_t kDownloadReportBytes = 1024 * 1024;

// The update work folder: "update" in the per-user cache folder
// ($XDG_CACHE_HOME/kestrova/update), or none without a cache folder. It is
// private to the user (mode 0700): the hand-over installs its package with
// administrator rights, so no other local user may place or swap a file in it.
std::optional<std::filesystem::path> update_work_folder();

// The package file of a kind inside the work folder (named as the wanted
// asset: "kestrova_amd64.deb").
std::filesystem::path downloaded_package_path(const std::filesystem::path& work_folder, InstallKind kind);

// The name a download is written under until it is whole and checked:
// `destination` + kPartialDownloadSuffix ("kestrova_amd64.deb.part").
inline constexpr std::string_view kPartialDownloadSuffix = ".part";
std::filesystem::path partial_download_path(const std::filesystem::path& destination);

// Fetches `asset` into `destination` and checks it: the bytes go to
// `partial_download_path(destination)` (made or emptied), which is renamed
// to `destination` only once the digest matches. The
// request names the updater's user agent, waits at most 15 s to connect and
// 60 s for each read, fails when less than 1 KiB per second arrives over the
// settings' `download_low_speed_period`, and takes https addresses only
// (redirects included); the whole transfer has no time limit. While it runs the state is
// `Downloading` with `version`, the count so far and the total (the asset's
// size, else the answer's Content-Length, else 0), replaced (with a repaint
// request) each time at least `kDownloadReportBytes` more have arrived.
// Errors, as texts for the state:
// - the request fails or answers an error status: the client's description;
// - the partial file cannot be made: its path, ": " and the system's reason;
// - a read or a write fails: its reason (the partial file stays, under its
//   partial name, until the next download or the next start sweeps it);
// - more bytes than the asset's size (or `kDefaultDownloadLimit` without
//   one) arrive or are announced: the partial file is deleted;
// - the digest differs: "the download does not match the release's SHA-256"
//   and the partial file is deleted;
// - the rename fails: `destination`, ": " and the system's reason (the
//   partial file is deleted).
Result<void, std::string> download_update(const ReleaseAsset& asset, const std::filesystem::path& destination,
                                          const std::string& version, const RepaintRequest& repaint,
                                          const UpdateSettings& settings = {},
                                          Updater& updater = *process_updater());

// The download stage: `Downloading` (with the asset's size as total, and a
// repaint request), the work folder removed with everything in it and made
// again (mode 0700), `download_update`, then on success the
// `PendingInstall` stored with the asset's digest (replacing any earlier
// one) and `Ready`; on any
// failure a warning "update to v" + version + " failed: " + reason and
// `InstallFailed` with the version, `page` and the reason.
void run_download_stage(const std::string& version, const std::string& page, const ReleaseAsset& asset,
                        InstallKind kind, const RepaintRequest& repaint, const UpdateSettings& settings = {},
                        Updater& updater = *process_updater());

}  // namespace kr::update
