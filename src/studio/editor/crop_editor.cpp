#include "studio/editor/crop_editor.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/editor/canvas_rules.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/masks/mask_areas.hpp"
#include "studio/masks/thirds_grid.hpp"
#include "studio/shell_paint.hpp"
#include "ui/hit_area.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr float kDimFactor = 0.72f;
constexpr float kLabelPoints = 12;

ImU32 palette_colour(std::size_t entry) { return ui::to_imgui_u32(ui::current_palette()[entry]); }

// The picture outside `crop` dimmed with four rectangles.
void dim_outside(ImDrawList* painter, const app::PointRect& p, const app::PointRect& crop) {
  const ImU32 dim = ui::scaled_colour(palette_colour(ui::kWindowBackground), kDimFactor);
  const float px1 = p.x + p.width, py1 = p.y + p.height;
  const float x0 = crop.x, x1 = crop.x + crop.width, y0 = crop.y, y1 = crop.y + crop.height;
  painter->AddRectFilled({p.x, p.y}, {px1, y0}, dim);
  painter->AddRectFilled({p.x, y1}, {px1, py1}, dim);
  painter->AddRectFilled({p.x, y0}, {x0, y1}, dim);
  painter->AddRectFilled({x1, y0}, {px1, y1}, dim);
}

void size_label(ImDrawList* painter, const app::PointRect& p, const app::PointRect& crop,
                const project::Rect& rect) {
  const std::string text = app::crop_size_label(rect);
  const ui::FontAtSize font = ui::font_at_size(kLabelPoints);
  const ImVec2 size = font.font->CalcTextSizeA(font.size, 1e9f, 0, text.c_str());
  const float top = app::crop_label_top(crop.y + crop.height, p.y + p.height);
  painter->AddText(font.font, font.size, {crop.x + crop.width / 2 - size.x / 2, top}, palette_colour(ui::kText),
                   text.c_str());
}

}  // namespace

void crop_editor(app::EditorState& editor, const app::PointRect& picture) {
  if (!editor.crop_dialog) return;
  app::CropDialog& dialog = *editor.crop_dialog;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 clip_min = painter->GetClipRectMin();
  const ImVec2 clip_max = painter->GetClipRectMax();
  const ImVec2 min{std::max(picture.x - app::kEditEdgeReach, clip_min.x),
                   std::max(picture.y - app::kEditEdgeReach, clip_min.y)};
  const ImVec2 max{std::min(picture.x + picture.width + app::kEditEdgeReach, clip_max.x),
                   std::min(picture.y + picture.height + app::kEditEdgeReach, clip_max.y)};
  const ui::HitResponse area = ui::hit_area(ImGui::GetID("crop-editor"), min, max);
  const app::CanvasPoint pointer{area.pointer.x, area.pointer.y};
  if (area.drag_started) {
    const ImVec2 press = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    app::press_crop(dialog, picture, {press.x, press.y});
  }
  if (dialog.dragging && area.dragging) app::drag_crop(dialog, picture, pointer);
  if (area.drag_stopped || !area.dragging) dialog.dragging = false;

  const app::PointRect crop = app::CanvasMapping{picture}.fractions_to_points(dialog.rect);
  if (dialog.dragging) {
    show_edit_cursor(app::edit_cursor({dialog.handle_x, dialog.handle_y}), true);
  } else if (area.hovered) {
    if (const auto hover = app::edit_frame_hit(crop, pointer)) show_edit_cursor(app::edit_cursor(*hover), false);
  }

  dim_outside(painter, picture, crop);
  paint_thirds_grid(painter, {crop.x, crop.y}, {crop.x + crop.width, crop.y + crop.height},
                    palette_colour(ui::kAccent), dialog.dragging);
  size_label(painter, picture, crop, dialog.rect);

  if (enter_pressed()) {
    app::set_crop(editor);
  } else if (escape_pressed()) {
    app::cancel_crop_dialog(editor);
  }
}

}  // namespace kr::studio
