#include "update/update_presentation.hpp"

#include <cstdint>

#include "update/release_manifest.hpp"

namespace kr::update {
namespace {

using Line = UpdateMenuLine;

Line status_line(std::string text) { return Line{Line::Kind::Status, std::move(text), {}, UpdateClick::None, {}}; }

Line open_page_item(const std::string& version, std::string hover, const std::string& page) {
  return Line{Line::Kind::Item, "Update to v" + version + "…", std::move(hover), UpdateClick::OpenPage, page};
}

// downloaded × 100 / total in whole numbers.
std::uint64_t percent(std::uint64_t downloaded, std::uint64_t total) {
  if (downloaded <= UINT64_MAX / 100) return downloaded * 100 / total;
  return downloaded / (total / 100 == 0 ? 1 : total / 100);
}

UpdateBadge open_page_badge(const std::string& version, const std::string& page) {
  return UpdateBadge{"Update v" + version,
                     "Kestrova v" + version + " is out: open the release page to download it",
                     UpdateClick::OpenPage, page};
}

}  // namespace

std::string settings_menu_update_header() { return "Updates · v" + app_version(); }

UpdateMenuLine settings_menu_update_line(const UpdateState& state) {
  if (state.is<UpdateState::Checking>()) return status_line("Checking…");
  if (const auto* available = state.get_if<UpdateState::Available>()) {
    return open_page_item(available->version, "Open the release page to download it", available->page);
  }
  if (const auto* downloading = state.get_if<UpdateState::Downloading>()) {
    std::string text = "Downloading v" + downloading->version + "…";
    if (downloading->total > 0) {
      text += " " + std::to_string(percent(downloading->downloaded, downloading->total)) + "%";
    }
    return status_line(std::move(text));
  }
  if (const auto* ready = state.get_if<UpdateState::Ready>()) {
    return Line{Line::Kind::Item, "Restart to update to v" + ready->version,
                "Quit, install the new version and open it again", UpdateClick::Install, {}};
  }
  if (const auto* failed = state.get_if<UpdateState::InstallFailed>()) {
    return open_page_item(failed->version,
                          "The update could not be installed (" + failed->error +
                              "). Open the release page to download it",
                          failed->page);
  }
  if (state.is<UpdateState::UpToDate>()) return status_line("Kestrova is up to date");
  if (state.is<UpdateState::CheckFailed>()) return status_line("Could not reach GitHub");
  return Line{};  // Idle
}

bool settings_menu_offers_check(const UpdateState& state) { return !state.is<UpdateState::Checking>(); }

std::optional<UpdateBadge> top_bar_update_badge(const UpdateState& state) {
  if (const auto* available = state.get_if<UpdateState::Available>()) {
    return open_page_badge(available->version, available->page);
  }
  if (const auto* failed = state.get_if<UpdateState::InstallFailed>()) {
    return open_page_badge(failed->version, failed->page);
  }
  if (const auto* ready = state.get_if<UpdateState::Ready>()) {
    return UpdateBadge{"Restart for v" + ready->version,
                       "Kestrova v" + ready->version + " is downloaded: save, quit, install it and open it again",
                       UpdateClick::Install, {}};
  }
  return std::nullopt;
}

bool picker_shows_update_dot(const UpdateState& state) {
  return state.is<UpdateState::Available>() || state.is<UpdateState::Downloading>() ||
         state.is<UpdateState::Ready>() || state.is<UpdateState::InstallFailed>();
}

}  // namespace kr::update
