#include "studio/timeline/menus/lane_menu_rows.hpp"

#include <imgui.h>

#include "studio/timeline/clip_menu.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/widgets_check.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

namespace {

// The note under a music clip's fade submenus: smaller than a hint.
constexpr float kNotePoints = 11;
constexpr float kNoteIndent = 22;

// A plain or check row; returns whether it was clicked.
bool row_clicked(const app::LaneMenuRow& row) {
  if (row.kind == app::LaneMenuRowKind::Check) return ui::check_menu_item_ref(row.checked, row.label).clicked;
  return ui::menu_row(row.label, row.enabled, row.hover_text).clicked;
}

}  // namespace

void draw_lane_menu_rows(app::EditorState& editor, const std::vector<app::LaneMenuRow>& rows, std::string_view key,
                         const std::function<void(app::LaneMenuAction)>& act,
                         const std::function<void(app::LaneMenuRowKind)>& submenu) {
  if (rows.empty()) return;
  ui::reserve_content_width(160);
  for (const app::LaneMenuRow& row : rows) {
    switch (row.kind) {
      case app::LaneMenuRowKind::Separator:
        ImGui::Separator();
        break;
      case app::LaneMenuRowKind::LaneMoves:
        layer_move_menu_items(editor, key, row.enabled);
        break;
      case app::LaneMenuRowKind::Note:
        // In line with the rows' labels.
        ImGui::Indent(kNoteIndent);
        ui::hint_text(row.label, kNotePoints);
        ImGui::Unindent(kNoteIndent);
        break;
      case app::LaneMenuRowKind::Volume:
      case app::LaneMenuRowKind::Speed:
      case app::LaneMenuRowKind::ZoomLevel:
      case app::LaneMenuRowKind::FadeIn:
      case app::LaneMenuRowKind::FadeOut:
        if (ui::begin_submenu_row(row.label)) {
          submenu(row.kind);
          ui::end_submenu_row();
        }
        break;
      case app::LaneMenuRowKind::Button:
      case app::LaneMenuRowKind::Check:
        if (row_clicked(row)) {
          act(row.action);
          ImGui::CloseCurrentPopup();
        }
        break;
    }
  }
}

}  // namespace kr::studio
