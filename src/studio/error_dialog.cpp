#include "studio/error_dialog.hpp"

#include <imgui.h>

#include "studio/shell_paint.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

constexpr float kContentWidth = 400;
constexpr std::size_t kErrorBackdrop = 20;

}  // namespace

void error_dialog_body(std::string_view message, bool& dismiss) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {10, 0});
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  painter->AddRectFilled(origin, {origin.x + 40, origin.y + 40}, palette_u32(ui::kSurface2), 7);
  ImVec2 icon_min;
  ImVec2 icon_max;
  ui::icon_square({origin.x + 20, origin.y + 20}, 18, icon_min, icon_max);
  ui::paint_icon(painter, icon_min, icon_max, ui::IconKind::Close, palette_u32(ui::kError));
  paint_text(painter, "Something went wrong", 16, palette_u32(ui::kText), {origin.x + 50, origin.y + 10});
  ImGui::Dummy({kContentWidth, 40});
  vertical_space(14);
  {
    const ui::ScopedFontSize size(13);
    ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kMutedText));
    ui::text_wrapped_at_spaces(message, kContentWidth);
    ImGui::PopStyleColor();
  }
  vertical_space(16);
  const float ok_width = ui::text_width("OK", 14) + 28;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + kContentWidth - ok_width);
  if (ui::primary_button("OK").clicked) dismiss = true;
  ImGui::PopStyleVar();
}

bool show_error_dialog(app::App& app, app::Frame& frame, const std::string& message) {
  (void)frame;
  const ImU32 backdrop = app.picker() != nullptr ? IM_COL32(0, 0, 0, 0) : palette_u32(kErrorBackdrop);
  bool dismiss = false;
  if (begin_modal_dialog("##error-dialog", backdrop)) {
    error_dialog_body(message, dismiss);
    if (modal_close_requested()) dismiss = true;
    if (dismiss) ImGui::CloseCurrentPopup();
    end_modal_dialog();
  }
  return dismiss;
}

}  // namespace kr::studio
