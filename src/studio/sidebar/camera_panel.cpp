#include "studio/sidebar/camera_panel.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/sidebar/camera_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "platform/dialogs.hpp"
#include "session/assets.hpp"
#include "studio/sidebar/color_wheels.hpp"
#include "studio/sidebar/tab_rows.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

namespace {

project::CameraConfig& camera_of(app::EditorState& editor) { return editor.session.package.project.config.camera; }

void face_rows(app::EditorState& editor) {
  const project::CameraConfig& camera = camera_of(editor);
  ui::field_label("Face tracking");
  if (!editor.session.face_tracker.detector) {
    bool& shown = toggle_value("Follow my face", camera.enableFaceTracking);
    face_follow_unavailable_row(shown);
  } else {
    edit_toggle(editor, "Follow my face",
                "Keep your face centred in the camera. Detected on this computer, nothing leaves it.",
                camera.enableFaceTracking, [&](bool on) { camera_of(editor).enableFaceTracking = on; });
  }
  if (!camera_of(editor).enableFaceTracking) return;
  live_slider(editor, "Framing", app::framing_shown(camera_of(editor)), 0.5, 2, 1, "\u00d7",
              [&](double value) { app::set_framing(camera_of(editor), value); });
  ui::hint_text("Lower is a wider shot, higher is closer. The window glides after you and holds still for small "
                "movements.");
}

void look_rows(app::EditorState& editor) {
  ui::field_label("Look");
  const std::optional<std::string> current = camera_of(editor).lut;
  const std::vector<std::string> names = app::look_names(session::list_luts(editor.session.asset_roots), current);
  std::vector<std::string_view> labels{"None"};
  std::optional<std::size_t> selected = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    labels.push_back(app::look_label(names[i]));
    if (current == names[i]) selected = i + 1;
  }
  ImGui::PushID("looks");
  const std::optional<std::size_t> picked = ui::chip_choice(selected, labels);
  ImGui::PopID();
  if (picked) {
    app::undoable_edit(editor, [&] {
      if (*picked == 0) camera_of(editor).lut.reset();
      else camera_of(editor).lut = names[*picked - 1];
    });
  }
  if (ui::secondary_button("Import .cube\u2026").clicked) app::import_look(editor, platform::system_dialogs());
  ui::hint_text("3D LUTs in DaVinci Resolve's .cube format; the file is copied into the project.");
  if (!camera_of(editor).lut) return;
  live_slider(editor, "Look intensity", camera_of(editor).lutIntensity, 0, 1, 1, "",
              [&](double value) { camera_of(editor).lutIntensity = value; });
}

void grade_rows(app::EditorState& editor) {
  ui::field_label("Color Wheels");
  ui::hint_text("DaVinci Resolve primaries: the puck shifts colour, the number under it is the master.");
  section_space(6);
  const app::WheelSizes sizes = app::wheel_sizes(ImGui::GetContentRegionAvail().x);
  color_wheels(app::kColorWheels, project::color_grade_or_default(camera_of(editor)), sizes.column, sizes.height,
               sizes.diameter, editor);
  ui::field_label("Adjustments");
  const project::ColorGrade shown = project::color_grade_or_default(camera_of(editor));
  for (const app::GradeAdjustment& adjustment : app::kGradeAdjustments) {
    live_slider(
        editor, adjustment.label, shown.*adjustment.field, adjustment.min, adjustment.max, adjustment.neutral, "",
        [&](double value) {
          app::edit_grade(camera_of(editor), [&](project::ColorGrade& grade) { grade.*adjustment.field = value; });
        },
        app::LiveAudio::Skip);
  }
  section_space(6);
  reset_grade_button(app::grade_resettable(camera_of(editor)), editor);
}

}  // namespace

void reset_grade_button(bool usable, app::EditorState& editor) {
  ImGui::BeginDisabled(!usable);
  const bool clicked = ui::secondary_button("Reset grade").clicked;
  ImGui::EndDisabled();
  if (clicked) app::reset_grade(editor);
}

bool face_follow_unavailable_row(bool& follow) {
  ImGui::BeginDisabled(true);
  ImGui::BeginGroup();
  const bool changed = ui::toggle_row("Follow my face", "The face detector failed to load.", follow);
  ImGui::EndGroup();
  ImGui::EndDisabled();
  return changed;
}

void camera_panel(app::EditorState& editor) {
  ImGui::PushID("camera-panel");
  ui::field_label("Camera Style");
  if (!editor.session.camera) ui::hint_text("No camera recorded");
  edit_toggle(editor, "Mirror horizontally", "", camera_of(editor).mirror,
              [&](bool on) { camera_of(editor).mirror = on; });
  live_slider(editor, "Sharpen", camera_of(editor).sharpen01, 0, 1, 0, "",
              [&](double value) { camera_of(editor).sharpen01 = value; });
  live_slider(editor, "Grain", camera_of(editor).grain, 0, 1, 0, "",
              [&](double value) { camera_of(editor).grain = value; });
  face_rows(editor);
  look_rows(editor);
  grade_rows(editor);
  ImGui::PopID();
}

}  // namespace kr::studio
