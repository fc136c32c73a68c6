#include "studio/host/tray_and_overlays.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "app/frame/capture_overlays_step.hpp"
#include "app/host/app_icon.hpp"

namespace kr::studio {

std::vector<app::PointRect> toolkit_window_areas() {
  std::vector<app::PointRect> areas;
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (context == nullptr) return areas;
  for (const ImGuiWindow* window : context->Windows) {
    if (!window->Active || window->Hidden || window->IsFallbackWindow || (window->Flags & ImGuiWindowFlags_ChildWindow) != 0)
      continue;
    // The screens' layout windows have no background; a pop-up without one
    // (the shell's dialogs paint their own frame) is still what it shows.
    const bool popup = (window->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal | ImGuiWindowFlags_Tooltip)) != 0;
    if ((window->Flags & ImGuiWindowFlags_NoBackground) != 0 && !popup) continue;
    areas.push_back({window->Pos.x, window->Pos.y, window->Size.x, window->Size.y});
  }
  return areas;
}

ShellSteps install_tray_overlays_and_shape(app::AppStart& start, WindowHost& host) {
  ShellSteps steps;
  steps.tray->app_icon = [] { return app::decode_app_icon(); };
  start.hooks.tray = app::tray_step(steps.tray);

  steps.overlays->windows = steps.overlay_windows.get();
  // The step holds the overlay windows too, so they live as long as it.
  start.hooks.capture_overlays = [step = app::capture_overlays_step(steps.overlays), windows = steps.overlay_windows](
                                     app::App& app, app::Frame& frame) { step(app, frame); };

  WindowHost* window = &host;
  steps.shape->pixels_per_point = [window] { return window->pixels_per_point(); };
  steps.shape->toolkit_areas = [] { return toolkit_window_areas(); };
  start.hooks.window_shape = app::window_shape_step(steps.shape);
  start.native_window = host.native_window();
  return steps;
}

}  // namespace kr::studio
