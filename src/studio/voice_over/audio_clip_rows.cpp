#include "studio/voice_over/audio_clip_rows.hpp"

#include <imgui.h>

#include "app/editor/timeline_commands.hpp"
#include "app/voice_over/audio_clip_actions.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/voice_over/row_layout.hpp"

namespace kr::studio {

AudioClipActionRow audio_clip_action_row(app::EditorState& editor, std::string_view clip_id) {
  AudioClipActionRow row;
  row.split = ui::secondary_button("Split at playhead");
  ImGui::SameLine();
  row.split_to_new_layer = enabled_button(true, "Split to new layer", app::kSplitToNewLayerHover);
  ImGui::SameLine();
  row.remove = ui::secondary_button("Delete");
  if (row.split.clicked) app::split_at_playhead(editor);
  if (row.split_to_new_layer.clicked) app::split_audio_clip_at_playhead(editor, clip_id, editor.playhead_ms, true);
  if (row.remove.clicked) app::delete_selection(editor);
  return row;
}

AudioClipLayerButtons audio_clip_layer_buttons(app::EditorState& editor, std::string_view clip_id,
                                               std::uint32_t lane) {
  AudioClipLayerButtons row;
  row.up = enabled_button(app::can_move_audio_clip_up(lane), "Move up", {});
  ImGui::SameLine();
  row.down = ui::secondary_button("Move down");
  if (row.up.clicked) app::move_item_to_adjacent_layer(editor, clip_id, -1);
  if (row.down.clicked) app::move_item_to_adjacent_layer(editor, clip_id, +1);
  return row;
}

}  // namespace kr::studio
