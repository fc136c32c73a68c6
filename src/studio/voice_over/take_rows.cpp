#include "studio/voice_over/take_rows.hpp"

#include <string>

#include "app/editor/timeline_commands.hpp"
#include "app/voice_over/take_commands.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/voice_over/row_layout.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {

ui::Response enhanced_take_row(std::string_view label, ImU32 colour, std::string_view original_file,
                               app::EditorState& editor, std::string_view id) {
  row_label(label, 13, colour);
  ImGui::SameLine();
  const ui::Response use_original = ui::secondary_button("Use original");
  ui::detail::attach_hover_text(use_original, "Play " + std::string(original_file) + " as recorded");
  if (use_original.clicked) app::use_original_take(editor, id);
  return use_original;
}

VoiceOverActionRow voice_over_action_row(const engine::VoiceOverPlacement& placement, app::EditorState& editor,
                                         std::string_view id) {
  VoiceOverActionRow row;
  row.split = enabled_button(app::playhead_inside_take(placement, editor.playhead_ms), "Split at playhead", "S");
  ImGui::SameLine();
  row.move = ui::secondary_button("Move to playhead");
  ImGui::SameLine();
  row.remove = ui::secondary_button("Delete");
  // The commands run after the row is laid out, so that a change of the
  // project cannot shift what this frame still draws.
  if (row.split.clicked) app::split_voice_over_at_playhead(editor, id, editor.playhead_ms);
  if (row.move.clicked) app::move_voice_over_to_playhead(editor, id);
  if (row.remove.clicked) app::delete_selection(editor);
  return row;
}

}  // namespace kr::studio
