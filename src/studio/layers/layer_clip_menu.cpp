#include "studio/layers/layer_clip_menu.hpp"

#include <string>

#include <imgui.h>

#include "ui/picker_widgets.hpp"
#include "ui/widgets_check.hpp"
#include "app/layers/layer_edit.hpp"
#include "app/layers/layer_items.hpp"
#include "app/editor/timeline_commands.hpp"

namespace kr::studio {

void layer_clip_menu(app::EditorState& editor, std::string_view id, double split_time_ms) {
  ui::reserve_content_width(170);
  const project::Clip* clip = app::shown_layer_clip(editor, id);
  if (clip == nullptr) return;
  const bool pinned = clip->link.has_value();
  const std::string key(id);  // the edits below rebuild what `id` may point into
  if (ui::menu_row("Split here").clicked) {
    app::split_layer_clip(editor, key, split_time_ms);
    ImGui::CloseCurrentPopup();
  }
  if (ui::menu_row(pinned ? "Unpin from the recording" : "Pin to the recording", true,
                   "A pinned clip moves with its moment when earlier footage is cut")
          .clicked) {
    app::toggle_layer_clip_pin(editor, key);
    ImGui::CloseCurrentPopup();
  }
  ImGui::Separator();
  if (ui::menu_row("Delete").clicked) {
    app::remove_layer_item(editor, key);
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace kr::studio
