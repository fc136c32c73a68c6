#include "app/frame/capture_overlays_step.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/log.hpp"
#include "app/overlays/window_overlay.hpp"

namespace kr::app {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::overlays"); }

// How often an open overlay is drawn.
constexpr std::chrono::milliseconds kOverlayFrame{16};

// The chosen target completes the request: the area (a window's bounds),
// the display the overlay covered and, for a window, its id.
void begin_recording(App& app, Frame& frame, RecordRequest request, const OverlayDisplay& display,
                     const project::Rect& area, std::optional<std::uint32_t> window_id) {
  request.area = area;
  request.display = display.display;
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
