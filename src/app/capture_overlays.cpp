#include "app/capture_overlays.hpp"

#include <thread>
#include <utility>

#include "core/log.hpp"
#include "app/backdrop.hpp"
#include "app/window_overlay.hpp"
#include "recording/capture_targets.hpp"
#include "recording/window_services.hpp"

namespace kr::app {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::overlays"); }

// The re-listing after a window was chosen: how often and how far apart.
constexpr int kRefindTries = 8;
constexpr std::chrono::milliseconds kRefindWait{120};
// How often an open overlay is drawn.
constexpr std::chrono::milliseconds kOverlayFrame{16};

// The chosen target completes the request: the area (a window's bounds),
// the display the overlay covered and, for a window, its id.
void begin_recording(App& app, Frame& frame, RecordRequest request, const OverlayDisplay& display,
                     const project::Rect& area, std::optional<std::uint32_t> window_id) {
  request.area = area;
  request.display_id = display.id;
  if (window_id) request.window_id = std::to_string(*window_id);
  start_recording(app, frame, request);
}

// The still picture of an overlay's display, until one is made.
void load_backdrop(const CaptureOverlayServices& services, const OverlayDisplay& display,
                   std::optional<platform::Screenshot>& backdrop) {
  if (!backdrop && services.screen_backdrop) backdrop = services.screen_backdrop(display);
}

// The window overlay's frame; true when it ended.
bool run_window_overlay(App& app, Frame& frame, CaptureOverlays& overlays) {
  WindowSelect& overlay = *overlays.window;
  load_backdrop(overlays.services, overlay.display, overlay.backdrop);
  const OverlayAnswer answer = overlays.windows->show_window(overlay);
  if (std::holds_alternative<overlay_answer::Choosing>(answer)) return false;
  if (const auto* preset = std::get_if<overlay_answer::PresetClicked>(&answer)) {
    apply_aspect_preset(overlay.selection, preset->preset, overlays.services.move_window);
    return false;
  }
  WindowSelect ended = std::move(*overlays.window);
  overlays.window.reset();
  app.window_select.reset();
  overlays.windows->close(kWindowOverlayTitle);
  const auto* chosen = std::get_if<overlay_answer::WindowChosen>(&answer);
  if (chosen == nullptr) return true;
  // Restoring a minimised window and raising it is one request; the window
  // manager then moves it, so its bounds are read again.
  if (overlays.services.activate_window && !overlays.services.activate_window(chosen->id)) {
    log()->info("window {} could not be brought to the front", chosen->id);
  }
  const project::Rect bounds = refind_window_bounds(overlays.services, chosen->id, chosen->bounds);
  begin_recording(app, frame, std::move(ended.request), ended.display, bounds, chosen->id);
  return true;
}

void run_area_overlay(App& app, Frame& frame, CaptureOverlays& overlays) {
  AreaSelect& overlay = *overlays.area;
  load_backdrop(overlays.services, overlay.display, overlay.backdrop);
  const OverlayAnswer answer = overlays.windows->show_area(overlay);
  if (std::holds_alternative<overlay_answer::Choosing>(answer)) return;
  AreaSelect ended = std::move(*overlays.area);
  overlays.area.reset();
  app.area_select.reset();
  overlays.windows->close(kAreaOverlayTitle);
  if (const auto* chosen = std::get_if<overlay_answer::AreaChosen>(&answer)) {
    begin_recording(app, frame, std::move(ended.request), ended.display, chosen->rect, std::nullopt);
  }
}

}  // namespace

CaptureOverlayServices system_capture_overlay_services() {
  CaptureOverlayServices services;
  services.displays = [] { return recording::list_displays(); };
  services.pickable_windows = [] { return list_pickable_windows(); };
  services.windows = [] { return recording::list_windows(false); };
  services.activate_window = [](std::uint32_t id) { return platform::system_windows().activate_window(id); };
  services.move_window = [](std::uint32_t pid, const project::Rect& hint, const project::Rect& target) {
    return recording::move_window(pid, hint, target);
  };
  services.screen_backdrop = [](const OverlayDisplay& display) {
    return screen_backdrop(PointPos{display.rect.x, display.rect.y});
  };
  services.sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
  return services;
}

std::optional<OverlayDisplay> overlay_display(std::span<const recording::DisplayInfo> displays) {
  const recording::DisplayInfo* display =
      recording::chosen_display(displays, [](const recording::DisplayInfo&) { return false; });
  if (display == nullptr) return std::nullopt;
  const auto& b = display->bounds;
  return OverlayDisplay{{static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
                         static_cast<float>(b.height)},
                        display->scale,
                        std::to_string(display->id)};
}

bool open_area_overlay(CaptureOverlays& overlays, RecordRequest request) {
  if (overlays.windows == nullptr || !overlays.services.displays) return false;
  const auto display = overlay_display(overlays.services.displays());
  if (!display) return false;
  overlays.area = AreaSelect{*display, std::nullopt, std::move(request), {}};
  return true;
}

bool open_window_overlay(CaptureOverlays& overlays, RecordRequest request) {
  if (overlays.windows == nullptr || !overlays.services.displays) return false;
  const auto display = overlay_display(overlays.services.displays());
  if (!display) return false;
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

void run_capture_overlays(App& app, Frame& frame, CaptureOverlays& overlays) {
  if (overlays.windows == nullptr) return;
  if (overlays.window && run_window_overlay(app, frame, overlays)) {
    // A chosen window started the recording: an area overlay open beside
    // it has nothing left to record.
    if (!std::holds_alternative<PickerScreen>(app.screen) && overlays.area) {
      overlays.area.reset();
      app.area_select.reset();
      overlays.windows->close(kAreaOverlayTitle);
    }
  }
  if (overlays.area) run_area_overlay(app, frame, overlays);
}

FrameHooks::Step capture_overlays_step(std::shared_ptr<CaptureOverlays> overlays) {
  return [overlays = std::move(overlays)](App& app, Frame& frame) {
    CaptureOverlays& o = *overlays;
    // An overlay asked for this frame opens now; one whose request the App
    // dropped closes.
    if (app.window_select && !o.window && !open_window_overlay(o, *app.window_select)) app.window_select.reset();
    if (app.area_select && !o.area && !open_area_overlay(o, *app.area_select)) app.area_select.reset();
    if (o.window && !app.window_select) {
      o.window.reset();
      if (o.windows) o.windows->close(kWindowOverlayTitle);
    }
    if (o.area && !app.area_select) {
      o.area.reset();
      if (o.windows) o.windows->close(kAreaOverlayTitle);
    }
    run_capture_overlays(app, frame, o);
    // An open overlay follows the pointer (its input is read each frame).
    if (o.window || o.area) frame.host.request_repaint_after(kOverlayFrame);
  };
}

}  // namespace kr::app
