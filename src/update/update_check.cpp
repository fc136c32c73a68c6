#include "update/update_check.hpp"

#include <chrono>
#include <exception>
#include <system_error>

#include "core/jobs.hpp"
#include "update/update_download.hpp"
#include "update/update_common.hpp"
#include "net/http_client.hpp"
#include "platform/process.hpp"

namespace kr::update {
namespace {

using namespace std::chrono_literals;

// The manifest is one small JSON document; a release with many assets and a
// long description stays far below this.
constexpr std::size_t kManifestLimit = 1024 * 1024;
constexpr auto kManifestTimeLimit = 10s;
constexpr auto kDpkgQueryTimeLimit = 10s;

net::ClientSettings manifest_client_settings() {
  net::ClientSettings settings;
  settings.user_agent = update_user_agent();
  settings.connect_timeout = kManifestTimeLimit;
  settings.total_timeout = kManifestTimeLimit;
  settings.https_only = true;
  return settings;
}

Result<std::string, std::string> fetch_manifest(const std::string& url) {
  const net::Client client(manifest_client_settings());
  auto response = client.send(net::Request::get(url).header("Accept", "application/json"));
  if (!response) return fail(response.error().display());
  if (response->status() >= 400) return fail(http_status_text(response->status(), response->url()));
  auto body = response->read_to_string(kManifestLimit);
  if (!body) return fail(body.error().display());
  return std::move(*body);
}

// True when one line of `dpkg-query -S` output ("pkg1, pkg2:amd64: path")
// is about `path` and names `package` among its owners.
bool names_owner(std::string_view line, std::string_view package, std::string_view path) {
  const std::size_t colon = line.rfind(": ");
  if (colon == std::string_view::npos || line.substr(colon + 2) != path) return false;
  std::string_view owners = line.substr(0, colon);
  while (!owners.empty()) {
    const std::size_t comma = owners.find(", ");
    std::string_view owner = owners.substr(0, comma);
    owner = owner.substr(0, owner.find(':'));
    if (owner == package) return true;
    if (comma == std::string_view::npos) break;
    owners.remove_prefix(comma + 2);
  }
  return false;
}

bool dpkg_names_owner(const DebInstallation& installation) {
  platform::Command command(installation.dpkg_query);
  command.args_from({"-S"}).arg(installation.program.string());
  platform::RunOptions options;
  options.time_limit = kDpkgQueryTimeLimit;
  auto output = platform::run_to_completion(command, options);
  if (!output || !output->status.success()) return false;
  std::string_view lines = output->stdout_bytes;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    if (names_owner(lines.substr(0, end), installation.package, installation.program.string())) return true;
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

std::optional<InstallKind> find_install_kind(const std::filesystem::path& program_path,
                                             const DebInstallation& installation) {
  std::error_code error;
  const auto canonical = std::filesystem::canonical(program_path, error);
  if (error || canonical != installation.program) return std::nullopt;
  if (!dpkg_names_owner(installation)) return std::nullopt;
  return InstallKind::DebPackage;
}

std::optional<InstallKind> find_running_install_kind() {
  const auto program = platform::current_executable();
  if (!program) return std::nullopt;
  return find_install_kind(*program);
}

void spawn_update_check(RepaintRequest repaint, UpdateSettings settings, std::shared_ptr<Updater> updater) {
  if (!updater->begin_check()) return;
  try {
    core::spawn_named("update-check", [repaint, settings = std::move(settings), updater] {
      update_worker(repaint, settings, *updater);
    }).detach();
  } catch (const std::system_error& error) {
    const std::string reason = "the update check could not start (" + error.code().message() + ")";
    update_log()->warn("update check failed: {}", reason);
    updater->set_state(UpdateState::CheckFailed{reason});
    if (repaint) repaint();
  }
}

void update_worker(const RepaintRequest& repaint, const UpdateSettings& settings, Updater& updater) {
  run_update_check(repaint, settings, find_running_install_kind(), updater);
}

void run_update_check(const RepaintRequest& repaint, const UpdateSettings& settings,
                      std::optional<InstallKind> kind, Updater& updater) {
  auto outcome = [&]() -> Result<void, std::string> {
    KR_TRY_ASSIGN(const std::string body, fetch_manifest(settings.manifest_url));
    std::optional<std::string_view> wanted;
    if (kind) wanted = wanted_asset_name(*kind);
    KR_TRY_ASSIGN(const ReleaseManifest manifest, read_release_manifest(body, wanted, settings.download_page));
    const auto release = parse_version_tag(manifest.tag);
    const auto running = parse_version_tag(app_version());
    if (!release || !running || *release <= *running) {
      updater.set_state(UpdateState::UpToDate{});
      return {};
    }
    const std::string version = version_text(manifest.tag);
    if (!kind || !manifest.asset) {
      updater.set_state(UpdateState::Available{version, manifest.page});
      return {};
    }
    run_download_stage(version, manifest.page, *manifest.asset, *kind, repaint, settings, updater);
    return {};
  }();
  if (!outcome) {
    update_log()->warn("update check failed: {}", outcome.error());
    updater.set_state(UpdateState::CheckFailed{outcome.error()});
  }
  if (repaint) repaint();
}

}  // namespace kr::update
