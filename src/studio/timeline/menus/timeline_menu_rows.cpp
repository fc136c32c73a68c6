#include "studio/timeline/menus/timeline_menu_rows.hpp"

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

}  // namespace

bool timeline_menu_row(app::TimelineMenuRowKind kind, const std::string& label, bool enabled,
                       std::string_view hover_text, bool checked, const TimelineMenuParts& parts) {
  switch (kind) {
    case app::TimelineMenuRowKind::Separator:
      ImGui::Separator();
      return false;
    case app::TimelineMenuRowKind::LaneMoves:
      if (parts.lane_moves) parts.lane_moves(enabled);
      return false;
    case app::TimelineMenuRowKind::Note:
      // In line with the rows' labels.
      ImGui::Indent(kNoteIndent);
      ui::hint_text(label, kNotePoints);
      ImGui::Unindent(kNoteIndent);
      return false;
    case app::TimelineMenuRowKind::Transition:
      if (parts.submenu) parts.submenu(kind);
      return false;
    case app::TimelineMenuRowKind::Volume:
    case app::TimelineMenuRowKind::Speed:
    case app::TimelineMenuRowKind::ZoomLevel:
    case app::TimelineMenuRowKind::FadeIn:
    case app::TimelineMenuRowKind::FadeOut:
      if (ui::begin_submenu_row(label)) {
        if (parts.submenu) parts.submenu(kind);
        ui::end_submenu_row();
      }
      return false;
    case app::TimelineMenuRowKind::Check:
      return ui::check_menu_item_ref(checked, label).clicked;
    case app::TimelineMenuRowKind::Button:
      return ui::menu_row(label, enabled, hover_text).clicked;
  }
  return false;
}

void widen_timeline_menu() { ui::reserve_content_width(160); }

void close_timeline_menu() { ImGui::CloseCurrentPopup(); }

void draw_lane_menu_rows(app::EditorState& editor, const std::vector<app::LaneMenuRow>& rows, std::string_view key,
                         const std::function<void(app::LaneMenuAction)>& act,
                         const std::function<void(app::TimelineMenuRowKind)>& submenu) {
  draw_timeline_menu_rows<app::LaneMenuAction>(
      rows,
      [&](app::LaneMenuAction action) {
        act(action);
        return true;
      },
      {submenu, [&](bool can_move_up) { layer_move_menu_items(editor, key, can_move_up); }});
}

}  // namespace kr::studio
