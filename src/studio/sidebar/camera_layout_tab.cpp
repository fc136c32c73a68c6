#include "studio/sidebar/camera_layout_tab.hpp"

#include <array>
#include <string>
#include <string_view>

#include <imgui.h>

#include "ui/widgets_form.hpp"
#include "app/sidebar/tab_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

namespace {

project::Config& config_of(app::EditorState& editor) { return editor.session.package.project.config; }

template <class Choice, std::size_t N>
std::array<std::string_view, N> labels_of(const std::array<Choice, N>& choices) {
  std::array<std::string_view, N> labels;
  for (std::size_t i = 0; i < N; ++i) labels[i] = choices[i].label;
  return labels;
}

void overlay_rows(app::EditorState& editor) {
  const project::CameraOverlayLayout& overlay = config_of(editor).defaultLayout.cameraOverlay;
  const auto overlay_of = [&]() -> project::CameraOverlayLayout& {
    return config_of(editor).defaultLayout.cameraOverlay;
  };
  ui::field_label("Camera overlay");
  live_slider(editor, "Camera position X", overlay.overlayCameraPosition01.x, 0, 1, 1, "",
              [&](double value) { overlay_of().overlayCameraPosition01.x = value; });
  live_slider(editor, "Camera position Y", overlay.overlayCameraPosition01.y, 0, 1, 1, "",
              [&](double value) { overlay_of().overlayCameraPosition01.y = value; });
  live_slider(editor, "Camera Size", overlay.overlayCameraSizeRatio01, 0.1, 0.75, 0.35, "",
              [&](double value) { overlay_of().overlayCameraSizeRatio01 = value; });
  live_slider(editor, "Size during zoom", overlay.overlayZoomedCameraScale, 0.25, 1, 0.8, "",
              [&](double value) { overlay_of().overlayZoomedCameraScale = value; });
  ui::field_label("Camera aspect ratio");
  static const std::array<std::string_view, 5> kAspectLabels = labels_of(app::kCameraAspectChoices);
  edit_choice(editor, "aspect", app::camera_aspect_choice(overlay.overlayCameraAspectRatio), kAspectLabels,
              [&](std::size_t index) { app::pick_camera_aspect(config_of(editor), index); });
}

}  // namespace

void camera_layout_tab(app::EditorState& editor) {
  ImGui::PushID("camera-layout-tab");
  const project::Config& config = config_of(editor);
  ui::field_label("Default layout");
  static const std::array<std::string_view, 5> kLayoutLabels = labels_of(app::kLayoutChoices);
  edit_choice(editor, "layout", app::layout_choice(config.defaultLayout.type), kLayoutLabels, [&](std::size_t index) {
    config_of(editor).defaultLayout.type = std::string(app::kLayoutChoices[index].type);
  });
  if (!editor.session.camera) ui::hint_text("No camera recorded");
  edit_toggle(editor, "Hide camera", "", config.camera.hide, [&](bool on) { config_of(editor).camera.hide = on; });
  edit_toggle(editor, "Avoid empty area", "Scale the screen so no background shows while zoomed.",
              config.output.avoidEmptyZoomArea, [&](bool on) { config_of(editor).output.avoidEmptyZoomArea = on; });
  live_slider(editor, "Camera rounded corners", config.styles.cameraBorderRadiusRatio01, 0, 0.5, 0.15, "",
              [&](double value) { config_of(editor).styles.cameraBorderRadiusRatio01 = value; });
  overlay_rows(editor);
  ImGui::PopID();
}

}  // namespace kr::studio
