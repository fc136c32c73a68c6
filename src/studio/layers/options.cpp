#include "studio/layers/options.hpp"

#include <string>

#include <imgui.h>

#include "ui/progress.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_check.hpp"
#include "ui/widgets_form.hpp"
#include "app/layers/options.hpp"

namespace kr::studio {

void transition_menu(app::EditorState& editor, std::size_t slice_index) {
  const std::optional<std::string> current = app::current_transition_kind(editor, slice_index);
  if (!ui::begin_submenu_row(app::transition_menu_title(slice_index))) return;
  for (const auto& [kind, label] : app::transition_choices(slice_index > 0)) {
    if (ui::check_menu_item(kind == current, label).clicked) {
      app::choose_transition(editor, slice_index, kind);
      ImGui::CloseCurrentPopup();
    }
  }
  ui::end_submenu_row();
}

std::optional<std::optional<project::ClipAnim>> animation_choice(std::string_view id,
                                                                 const std::optional<project::ClipAnim>& current,
                                                                 bool has_text) {
  std::optional<std::optional<project::ClipAnim>> result;
  ImGui::PushID(id.data(), id.data() + id.size());
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 8);
  const std::string label(app::animation_label(current));
  // Every row shows without scrolling (the toolkit sizes a drop-down for
  // its own shorter rows).
  if (ui::begin_drop_down("##animation", label.c_str(), ImGuiComboFlags_HeightLargest)) {
    result = animation_choice_rows(has_text, id, current);
    ImGui::EndCombo();
  }
  ImGui::PopID();
  return result;
}

std::optional<std::optional<project::ClipAnim>> animation_choice_rows(bool has_text, std::string_view id_salt,
                                                                      const std::optional<project::ClipAnim>& current) {
  std::optional<std::optional<project::ClipAnim>> result;
  const std::string_view ticked = app::animation_current_kind(current);
  for (const app::AnimationKind& row : app::animation_rows(has_text, id_salt)) {
    if (!ui::check_menu_item(row.kind == ticked, row.label).clicked) continue;
    if (auto picked = app::pick_animation(row.kind, current)) result = std::move(picked);
    ImGui::CloseCurrentPopup();
  }
  return result;
}

void hint_panel_body(std::string_view text) {
  constexpr float kSide = 16;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({kSide, kSide});
  ui::busy_spinner(ImGui::GetWindowDrawList(), {at.x + kSide / 2, at.y + kSide / 2}, kSide / 2 - 1,
                   ui::widget_colours().muted_text);
  ImGui::SameLine();
  ui::hint_text(text);
}

}  // namespace kr::studio
