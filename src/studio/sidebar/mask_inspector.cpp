#include "studio/sidebar/mask_inspector.hpp"

#include <optional>
#include <string>

#include <imgui.h>

#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/sidebar/inspector_rules.hpp"
#include "app/editor/timeline_commands.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

namespace {

constexpr std::string_view kBlurType = "sensitive-data";
constexpr std::string_view kHighlightType = "highlight";

// Writes a slider's value into `field` of the mask `id`, when it is there.
auto mask_field(app::EditorState& editor, std::string_view id, double project::Mask::*field) {
  return [&editor, id, field](double value) {
    if (project::Mask* mask = app::find_mask(editor, id)) mask->*field = value;
  };
}

}  // namespace

void mask_area_row(const std::vector<core::Rect>& areas, app::EditorState& editor, std::string_view id) {
  const std::string count = app::mask_area_count_text(areas.size());
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, ui::widget_colours().muted_text);
  ImGui::TextUnformatted(count.c_str());
  ImGui::PopStyleColor();
  ImGui::SameLine();
  if (ImGui::Button("Add area")) app::add_mask_area(editor, id);
  if (areas.size() >= 2) {
    const float width = ImGui::CalcTextSize("Remove last").x + 2 * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
    if (ImGui::Button("Remove last")) app::remove_last_mask_area(editor, id);
  }
}

void mask_inspector(app::EditorState& editor) {
  const std::optional<project::Mask> copy = app::selected_mask_entry(editor);
  if (!copy) return;
  const std::string& id = copy->id;
  ImGui::PushID("mask-inspector");
  ui::field_label("Mask");
  ui::hint_text("Drag the frame on the preview to move or resize it.");

  const bool highlight = copy->type == kHighlightType;
  static constexpr std::string_view kKinds[] = {"Blur", "Highlight"};
  if (const std::optional<std::size_t> picked = ui::segmented_choice(highlight ? 1 : 0, kKinds, {}, "")) {
    app::undoable_edit(editor, [&] {
      if (project::Mask* mask = app::find_mask(editor, id)) {
        mask->type = std::string(*picked == 1 ? kHighlightType : kBlurType);
      }
    });
  }
  if (highlight) {
    ui::hint_text("Everything outside the areas is dimmed.");
    live_slider(editor, "Dim surroundings", copy->highlightMaskOpacity, 0, 1, 0.5, "",
                mask_field(editor, id, &project::Mask::highlightMaskOpacity));
  } else {
    ui::hint_text("The areas are blurred, for passwords, emails and other private details.");
    live_slider(editor, "Blur amount", copy->blur, 4, 100, 32, "", mask_field(editor, id, &project::Mask::blur));
  }
  mask_area_row(copy->bounds, editor, id);
  bool disabled = copy->isDisabled;
  if (check_box("Disabled", disabled)) {
    app::undoable_edit(editor, [&] {
      if (project::Mask* mask = app::find_mask(editor, id)) mask->isDisabled = disabled;
    });
  }
  if (ImGui::Button("Remove mask")) app::delete_selection(editor);
  ImGui::PopID();
}

}  // namespace kr::studio
