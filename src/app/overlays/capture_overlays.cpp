#include "app/overlays/capture_overlays.hpp"

#include <thread>
#include <utility>

#include "core/log.hpp"
#include "app/overlays/backdrop.hpp"
#include "recording/capture_targets.hpp"
#include "recording/window_services.hpp"

namespace kr::app {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::overlays"); }

// The re-listing after a window was chosen: how often and how far apart.
constexpr int kRefindTries = 8;
constexpr std::chrono::milliseconds kRefindWait{120};

}  // namespace

CaptureOverlayServices system_capture_overlay_services() {
  CaptureOverlayServices services;
  services.pickable_windows = [] { return list_pickable_windows(); };
  services.windows = [] { return recording::list_windows(false); };
  services.activate_window = [](std::uint32_t id) { return platform::system_windows().activate_window(id); };
  services.move_window = [](std::uint32_t pid, const project::Rect& hint, const project::Rect& target) {
    return recording::move_window(pid, hint, target);
  };
  services.screen_backdrop = [](const OverlayDisplay& display) { return screen_backdrop(display.display); };
  services.sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
  return services;
}

OverlayDisplay overlay_display(const platform::Display& display) {
  const project::Rect b = display.points();
  return OverlayDisplay{{static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
                         static_cast<float>(b.height)},
                        display.scale,
                        display};
}

bool open_area_overlay(CaptureOverlays& overlays, RecordRequest request) {
  if (overlays.windows == nullptr || !request.display) return false;
  const OverlayDisplay display = overlay_display(*request.display);
  overlays.area = AreaSelect{display, std::nullopt, std::move(request), {}};
  return true;
}

bool open_window_overlay(CaptureOverlays& overlays, RecordRequest request) {
  if (overlays.windows == nullptr || !request.display) return false;
  const std::optional<OverlayDisplay> display = overlay_display(*request.display);
  std::vector<WindowChoice> pickable =
      overlays.services.pickable_windows ? overlays.services.pickable_windows() : std::vector<WindowChoice>{};
  overlays.window =
      WindowSelect{*display, new_window_selection(display->rect, std::move(pickable)), std::nullopt, std::move(request)};
  return true;
}

project::Rect refind_window_bounds(const CaptureOverlayServices& services, std::uint32_t id,
                                   const project::Rect& chosen_bounds) {
  if (!services.windows) return chosen_bounds;
  for (int attempt = 0; attempt < kRefindTries; ++attempt) {
    if (services.sleep) services.sleep(kRefindWait);
    for (const recording::WindowInfo& window : services.windows()) {
      if (window.id == id) return window.bounds;
    }
  }
  log()->info("window {} was not listed again; it is recorded where it was chosen", id);
  return chosen_bounds;
}

}  // namespace kr::app
