#include "studio/masks/mask_areas.hpp"

#include <imgui.h>

#include "app/editor/crop_edit_rules.hpp"
#include "app/editor/mask_area_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/masks/thirds_grid.hpp"
#include "ui/hit_area.hpp"
#include "ui/widget_host.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {

void mask_areas(app::EditorState& editor, const app::CanvasMapping& mapping) {
  const project::Mask* mask = app::editable_mask(editor);
  if (mask == nullptr) {
    // The mask is no longer editable mid-drag: what the drag did so far
    // becomes its own step.
    app::end_mask_drag(editor);
    return;
  }
  const std::optional<app::MaskFrame> frame = app::mask_frame(editor, mapping);
  if (!frame) return;
  const app::PointRect& p = mapping.picture;
  const ui::HitResponse area = ui::hit_area(ImGui::GetID("mask-areas"), {p.x, p.y}, {p.x + p.width, p.y + p.height});
  const app::CanvasPoint pointer{area.pointer.x, area.pointer.y};
  if (area.drag_started) {
    const ImVec2 press = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    app::press_mask_box(editor, *frame, {press.x, press.y});
  }
  if (editor.mask_drag && area.dragging) app::drag_mask_box(editor, *frame, pointer);
  if (area.drag_stopped) app::end_mask_drag(editor);

  // The drag may have replaced the mask's boxes.
  mask = app::editable_mask(editor);
  if (mask == nullptr) return;
  if (editor.mask_drag) {
    show_edit_cursor(app::edit_cursor(editor.mask_drag->handles), true);
  } else if (area.hovered) {
    if (const auto hover = app::mask_box_hit(*frame, mask->bounds, pointer)) {
      show_edit_cursor(app::edit_cursor(hover->second), false);
    }
  }
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImU32 stroke = ui::to_imgui_u32(ui::current_palette()[ui::kLabelHue1 + 4]);
  for (std::size_t i = 0; i < mask->bounds.size(); ++i) {
    const app::PointRect box = app::mask_box_on_canvas(*frame, mask->bounds[i]);
    const bool dragged = editor.mask_drag && editor.mask_drag->area_index == i;
    paint_thirds_grid(painter, {box.x, box.y}, {box.x + box.width, box.y + box.height}, stroke, dragged);
  }
}

void show_edit_cursor(app::EditCursor cursor, bool dragging) {
  switch (cursor) {
    case app::EditCursor::Grab:
      ui::request_grab_cursor(dragging ? ui::GrabCursor::Grabbing : ui::GrabCursor::Grab);
      return;
    case app::EditCursor::ResizeHorizontal:
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
      return;
    case app::EditCursor::ResizeVertical:
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
      return;
    case app::EditCursor::ResizeTopLeft:
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
      return;
    case app::EditCursor::ResizeTopRight:
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNESW);
      return;
  }
}

}  // namespace kr::studio
