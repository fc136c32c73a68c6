#include "studio/layers/inline_title.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "app/layers/canvas_item_rules.hpp"
#include "studio/shell_paint.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr float kFieldInset = 6;
constexpr float kBoxFill = 0.92f;

ImU32 palette_colour(std::size_t entry) { return ui::to_imgui_u32(ui::current_palette()[entry]); }

bool ctrl_enter_pressed() { return enter_pressed() && ImGui::GetIO().KeyCtrl; }

}  // namespace

void inline_title_editor(app::EditorState& editor, const app::CanvasMapping& mapping) {
  if (!editor.inline_title) return;
  const std::optional<project::Clip> clip = app::inline_title_clip(editor);
  if (!clip) {
    app::end_inline_title(editor);
    return;
  }
  const auto& drawn_pixels = editor.session.tracks.item_rects.at(editor.inline_title->item_id);
  const app::PointRect drawn = mapping.pixels_to_points({drawn_pixels.x, drawn_pixels.y, drawn_pixels.w, drawn_pixels.h});
  const app::PointRect box = app::inline_title_box(drawn, mapping.picture);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 min{box.x, box.y};
  const ImVec2 max{box.x + box.width, box.y + box.height};
  painter->AddRectFilled(min, max, ui::scaled_colour(palette_colour(ui::kWindowBackground), kBoxFill), 2);
  painter->AddRect({min.x - 0.75f, min.y - 0.75f}, {max.x + 0.75f, max.y + 0.75f}, palette_colour(ui::kAccent), 2, 0,
                   1.5f);

  // Escape ends the editing before the field sees it: the toolkit's field
  // would take back the typing since it got the focus.
  if (escape_pressed() || ctrl_enter_pressed()) {
    app::end_inline_title(editor);
    return;
  }
  app::InlineTitleEdit& edit = *editor.inline_title;
  const bool focus_was_requested = edit.focus_requested;
  const ImVec2 inner_min{min.x + kFieldInset, min.y + kFieldInset};
  const ImVec2 inner_size{std::max(box.width - 2 * kFieldInset, 1.0f), std::max(box.height - 2 * kFieldInset, 1.0f)};
  ImGui::SetCursorScreenPos(inner_min);
  ImGui::PushID("title-inline");
  ImGui::PushID(edit.item_id.c_str());
  ImGui::BeginChild("##box", inner_size, false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  const float points = app::inline_title_font_size(mapping.scale(), mapping.frame_height, clip->text->sizeRatio);
  bool changed = false;
  bool deactivated = false;
  {
    const ui::ScopedFontSize type(points);
    ImGui::PushStyleColor(ImGuiCol_Text, palette_colour(ui::kText));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    // The field takes the keyboard in the frame it opens; losing it later
    // (a click elsewhere) ends the editing.
    if (!focus_was_requested) {
      take_keyboard_now(ImGui::GetID("##text"));
      edit.focus_requested = true;
    }
    changed = ImGui::InputTextMultiline("##text", &edit.text, {box.width - 12, inner_size.y});
    deactivated = ImGui::IsItemDeactivated();
    ImGui::PopStyleColor(2);
  }
  ImGui::EndChild();
  ImGui::PopID();
  ImGui::PopID();

  if (changed) app::write_inline_title_text(editor, edit.text);
  if (focus_was_requested && deactivated) app::end_inline_title(editor);
}

}  // namespace kr::studio
