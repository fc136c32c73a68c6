#pragma once
// The program's tray icon, capture-target overlays and window shape on the
// window host: the three frame steps with their state, bound to the main
// window (its native window, pixels per point and toolkit context) and to
// the desktop's tray.

#include <memory>
#include <vector>

#include "app/shell/app.hpp"
#include "app/overlays/capture_overlays.hpp"
#include "studio/host/capture_overlays_sdl.hpp"
#include "studio/host/window_host.hpp"
#include "app/frame/tray.hpp"
#include "app/frame/window_shape.hpp"

namespace kr::studio {

// What the steps keep between frames; it must outlive the App's frames.
struct ShellSteps {
  std::shared_ptr<app::TrayShell> tray = std::make_shared<app::TrayShell>();
  std::shared_ptr<app::CaptureOverlays> overlays = std::make_shared<app::CaptureOverlays>();
  std::shared_ptr<app::WindowShapeState> shape = std::make_shared<app::WindowShapeState>();
  std::shared_ptr<SdlOverlayWindows> overlay_windows = std::make_shared<SdlOverlayWindows>();
};

// The areas the main window's toolkit shows in the current frame (points):
// its top-level windows that have a background (the screens' full-window
// layout windows have none), and every pop-up, modal dialog, menu and
// tooltip, with a background or a frame painted by the shell.
std::vector<app::PointRect> toolkit_window_areas();

// Fills the tray, overlay and window-shape steps of `start` (and its native
// window, which the shape needs) for `host`; the tray's icon is the
// program's application icon.
ShellSteps install_tray_overlays_and_shape(app::AppStart& start, WindowHost& host);

}  // namespace kr::studio
