#include "studio/sidebar/device_frame_tab.hpp"

#include <optional>

#include <imgui.h>

#include "ui/widgets_form.hpp"
#include "app/sidebar/tab_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

void device_frame_tab(app::EditorState& editor) {
  ImGui::PushID("device-tab");
  project::DeviceConfig& device = editor.session.package.project.config.device;
  ui::field_label("Device frame");
  ui::hint_text(
      "Show the recording inside a phone or tablet. The frame takes the recording's shape, so it looks right with a "
      "phone or tablet recording (the iOS Simulator, iPhone Mirroring, an Android emulator). Tall recordings stand "
      "upright; wide ones lie on their side.");
  const std::optional<app::DeviceFrame> shown = app::device_frame_shown(device);
  edit_choice(editor, "frame", app::device_frame_choice(device), app::kDeviceFrameLabels,
              [&](std::size_t index) { app::pick_device_frame(editor.session.package.project.config.device, index); });
  if (shown) {
    ui::field_label("Finish");
    edit_choice(editor, "finish", shown->color, app::kDeviceFinishLabels, [&](std::size_t index) {
      app::pick_device_finish(editor.session.package.project.config.device, *shown, index);
    });
    ui::hint_text("The frame replaces the screen's rounded corners and inset; its shadow follows Shadow in General.");
  }

  ui::field_label("Project");
  const project::PackageFiles& package = editor.session.package;
  ui::hint_text(package.path.string());
  ui::hint_text(app::project_format_line(package.project.version, editor.session.sources.video_width,
                                         editor.session.sources.video_height, editor.session.sources.fps));
  if (package.legacy) ui::hint_text("Migrated from an older project format; saving writes v4.");
  ImGui::PopID();
}

}  // namespace kr::studio
