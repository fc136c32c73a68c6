#include "studio/sidebar/zoom_inspector.hpp"

#include <algorithm>
#include <cstdio>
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
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

namespace {

constexpr float kLabelColumn = 84;

// A live zoom-row slider (`zoom_slider_row`) on one value of the zoom `id`:
// `write(zoom, value)` writes it; the playing audio is not touched.
template <class Write>
void zoom_slider(app::EditorState& editor, std::string_view id, std::string_view label, double shown, double min,
                 double max, std::string_view suffix, Write&& write) {
  live_slider_drawn(
      editor, label, shown, [&](double& value) { return zoom_slider_row(label, value, min, max, suffix); },
      [&](double value) {
        if (project::Zoom* zoom = app::find_zoom(editor, id)) write(*zoom, value);
      },
      app::LiveAudio::Skip);
}

// A check box on one flag of the zoom `id`, one undo step per click.
void zoom_flag(app::EditorState& editor, std::string_view label, bool shown, std::string_view id,
               bool project::Zoom::*flag) {
  if (!check_box(label, shown)) return;
  app::undoable_edit(editor, [&] {
    if (project::Zoom* zoom = app::find_zoom(editor, id)) zoom->*flag = shown;
  });
}

}  // namespace

ui::SliderResult zoom_slider_row(std::string_view label, double& value, double min, double max,
                                 std::string_view suffix) {
  ui::SliderResult result;
  const std::string name(label);
  const std::string unit(suffix);
  ImGui::PushID(name.c_str());
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(name.c_str());
  ImGui::SameLine(kLabelColumn);
  // The value and its unit follow the slider, in a column as wide as the
  // widest value, so that neither the thumb nor the card's edge covers them.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float value_width = std::max(ImGui::CalcTextSize(ui::slider_value_text(min, 2, unit).c_str()).x,
                                     ImGui::CalcTextSize(ui::slider_value_text(max, 2, unit).c_str()).x);
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - value_width - spacing, 60.0f));
  const bool slid = ui::rail_slider("##value", ImGuiDataType_Double, &value, &min, &max);
  if (slid) value = ui::round_to_decimals(value, 2);
  result.response = ui::detail::last_item_response();
  result.response.changed = slid;
  result.changed = slid;
  ImGui::SameLine(0, spacing);
  ImGui::TextUnformatted(ui::slider_value_text(value, 2, unit).c_str());
  ImGui::PopID();
  return result;
}

void zoom_type_row(app::EditorState& editor, std::string_view id, bool manual) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Type");
  ImGui::SameLine(kLabelColumn);
  const float width = ImGui::CalcTextSize("Manual").x + 16;
  if (ImGui::Selectable("Auto", !manual, 0, {width, 0}) && manual) app::set_zoom_manual(editor, id, false);
  ImGui::SameLine();
  if (ImGui::Selectable("Manual", manual, 0, {width, 0}) && !manual) app::set_zoom_manual(editor, id, true);
}

void zoom_range_row(double source_start_ms, double source_end_ms) {
  char start[64];
  char end[64];
  std::snprintf(start, sizeof start, "%.0f ms", source_start_ms);
  std::snprintf(end, sizeof end, "%.0f ms", source_end_ms);
  ImGui::TextUnformatted("Start");
  ImGui::SameLine();
  ImGui::TextUnformatted(start);
  ImGui::SameLine(0, 16);
  ImGui::TextUnformatted("End");
  ImGui::SameLine();
  ImGui::TextUnformatted(end);
}

void zoom_inspector(app::EditorState& editor) {
  const std::optional<project::Zoom> copy = app::selected_zoom_entry(editor);
  if (!copy) return;
  const std::string& id = copy->id;
  ImGui::PushID("zoom-inspector");
  ui::field_label("Zoom");
  ui::hint_text(app::zoom_source_line(*copy));
  ui::hint_text(app::zoom_timeline_line(*copy, editor.session.segments));
  section_space(4);

  zoom_slider(editor, id, "Level", copy->zoom, 1, 4, "\u00d7", [](project::Zoom& zoom, double level) {
    zoom.zoom = level;
  });

  const bool manual = copy->type == "manual";
  zoom_type_row(editor, id, manual);
  if (manual) {
    const core::Point target = app::moved_target(copy->manualTargetPoint, std::nullopt, std::nullopt);
    zoom_slider(editor, id, "Target X", target.x, 0, 1, "", [](project::Zoom& zoom, double x) {
      zoom.manualTargetPoint = app::moved_target(zoom.manualTargetPoint, x, std::nullopt);
    });
    zoom_slider(editor, id, "Target Y", target.y, 0, 1, "", [](project::Zoom& zoom, double y) {
      zoom.manualTargetPoint = app::moved_target(zoom.manualTargetPoint, std::nullopt, y);
    });
  }
  zoom_flag(editor, "Disabled", copy->isDisabled, id, &project::Zoom::isDisabled);
  zoom_flag(editor, "Instant animation", copy->hasInstantAnimation, id, &project::Zoom::hasInstantAnimation);
  zoom_range_row(copy->sourceStartMs, copy->sourceEndMs);
  if (ImGui::Button("Remove zoom")) app::delete_selection(editor);
  ImGui::PopID();
}

}  // namespace kr::studio
