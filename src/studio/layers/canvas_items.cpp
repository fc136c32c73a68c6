#include "studio/layers/canvas_items.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "app/layers/canvas_item_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "ui/hit_area.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr float kOutlineGap = 3;

// The outline drawn outside `min`-`max`: grown by 3, corner radius 2.
void outline(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour, float thickness) {
  const float out = kOutlineGap + thickness / 2;
  painter->AddRect({min.x - out, min.y - out}, {max.x + out, max.y + out}, colour, 2, 0, thickness);
}

}  // namespace

void canvas_layer_items(app::EditorState& editor, const app::CanvasMapping& mapping) {
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 clip_min = painter->GetClipRectMin();
  const ImVec2 clip_max = painter->GetClipRectMax();
  const ImU32 accent = ui::to_imgui_u32(ui::current_palette()[ui::kAccent]);
  for (const app::CanvasItemEntry& entry : app::canvas_item_entries(editor)) {
    const app::PointRect at = mapping.pixels_to_points(entry.rect);
    const ImVec2 min{std::max(at.x, clip_min.x), std::max(at.y, clip_min.y)};
    const ImVec2 max{std::min(at.x + at.width, clip_max.x), std::min(at.y + at.height, clip_max.y)};
    if (max.x <= min.x || max.y <= min.y) continue;
    ImGui::PushID("layer-hit");
    const ui::HitResponse area = ui::hit_area(ImGui::GetID(entry.id.c_str()), min, max);
    ImGui::PopID();
    const bool selected = editor.selected_layer_item == entry.id;
    if (selected) {
      if (area.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
      outline(painter, min, max, accent, 1.5f);
    } else if (area.hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      outline(painter, min, max, ui::scaled_colour(accent, 0.5f), 1);
    }
    switch (app::canvas_item_click(entry.title, selected, area.clicked, area.double_clicked)) {
      case app::CanvasItemClick::EditTitle:
        app::start_inline_title(editor, entry.id);
        break;
      case app::CanvasItemClick::Select:
        app::select_layer_item(editor, entry.id);
        break;
      case app::CanvasItemClick::Nothing:
        break;
    }
    if (area.drag_started) {
      const ImVec2 press = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
      app::begin_canvas_item_drag(editor, entry, {press.x, press.y});
    }
  }
  if (!editor.canvas_item_drag) return;
  const ImGuiIO& io = ImGui::GetIO();
  std::optional<app::CanvasPoint> pointer;
  if (ImGui::IsMousePosValid()) pointer = app::CanvasPoint{io.MousePos.x, io.MousePos.y};
  if (app::update_canvas_item_drag(editor, mapping, ImGui::IsMouseDown(ImGuiMouseButton_Left), pointer)) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
    ui::request_repaint_after(0);
  }
}

}  // namespace kr::studio
