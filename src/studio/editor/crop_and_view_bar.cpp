#include "studio/editor/crop_and_view_bar.hpp"

#include <string>

#include <imgui.h>

#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/editor/preview_menus.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {
namespace {

constexpr float kSpace = 8;
constexpr float kAspectMenuWidth = 220;
constexpr const char* kAspectMenu = "##aspect-ratio-menu";
constexpr const char* kQualityMenu = "##preview-quality-menu";

// Opens `popup` under `button` when it was clicked and runs `body` while the
// pop-up is open.
template <class Body>
void menu_below(const char* popup, const ui::Response& button, Body&& body) {
  if (button.clicked) ImGui::OpenPopup(popup);
  ImGui::SetNextWindowPos({button.min.x, button.max.y + 2});
  if (ImGui::BeginPopup(popup)) {
    body();
    ImGui::EndPopup();
  }
}

void crop_dialog_buttons(app::EditorState& editor) {
  ImGui::SameLine();
  if (ui::secondary_button("Reset").clicked) app::reset_crop_dialog(editor);
  ImGui::SameLine();
  const ui::Response cancel = ui::secondary_button("Cancel");
  ui::detail::attach_hover_text(cancel, "Esc");
  if (cancel.clicked) app::cancel_crop_dialog(editor);
  ImGui::SameLine();
  const ui::Response done = ui::primary_button("Done");
  ui::detail::attach_hover_text(done, "Return");
  if (done.clicked) app::set_crop(editor);
}

}  // namespace

void aspect_ratio_menu(const project::AspectRatio& current, app::EditorState& editor) {
  ui::reserve_content_width(kAspectMenuWidth);
  for (const app::AspectRatioChoice& choice : app::aspect_ratio_choices) {
    if (ui::check_menu_item(app::aspect_choice_ticked(current, choice), choice.label).clicked) {
      app::choose_aspect_ratio(editor, choice);
      ImGui::CloseCurrentPopup();
    }
  }
}

void preview_view_controls(app::EditorState& editor) {
  ImGui::Dummy({kSpace, 0});
  ImGui::SameLine(0, 0);
  if (ui::icon_menu_entry(ui::IconKind::ZoomIn, "Preview size +").clicked) app::grow_preview_scale(editor);
  ImGui::SameLine();
  if (ui::icon_menu_entry(ui::IconKind::ZoomOut, "Preview size \u2212").clicked) app::shrink_preview_scale(editor);
  ImGui::SameLine();
  const ui::Response quality =
      ui::icon_label_button(ui::IconKind::Sun, editor.preview_performance ? "Performance" : "Full", true);
  ui::detail::attach_hover_text(quality, "Preview quality");
  menu_below(kQualityMenu, quality, [&] { preview_quality_menu(editor); });
}

void crop_and_view_bar(app::EditorState& editor) {
  ImGui::PushID("crop-and-view");
  ImGui::Dummy({kSpace, 0});
  ImGui::SameLine(0, 0);
  const project::AspectRatio current = editor.session.package.project.config.output.aspectRatio;
  const ui::Response aspect = ui::icon_label_button(ui::IconKind::Panel, app::aspect_button_label(current), true);
  menu_below(kAspectMenu, aspect, [&] { aspect_ratio_menu(current, editor); });
  ImGui::SameLine();
  const ui::Response crop = ui::icon_label_button(ui::IconKind::Crop, "Crop", false);
  ui::detail::attach_hover_text(crop, "Crop the recording");
  if (crop.clicked) {
    if (editor.crop_dialog) {
      app::set_crop(editor);
    } else {
      app::open_crop_dialog(editor);
    }
  }
  if (editor.crop_dialog) crop_dialog_buttons(editor);
  ImGui::SameLine();
  ImGui::BeginGroup();
  preview_view_controls(editor);
  ImGui::EndGroup();
  ImGui::PopID();
}

}  // namespace kr::studio
