#pragma once
// The two command rows of a selected voice-over take's inspector. They keep
// no state: a click runs the editor's command at once, which changes the
// project in one undo step (app/voice_over/take_commands.hpp,
// app/editor/timeline_commands.hpp).

#include <string_view>

#include <imgui.h>

#include "engine/audio_lanes.hpp"
#include "ui/widgets.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One row: `label` (`app::enhanced_take_label`) as 13-point text in
// `colour`, then "Use original" with the hover text "Play " +
// `original_file` + " as recorded". A click runs `app::use_original_take`
// for the take `id`. Returns the button's response.
ui::Response enhanced_take_row(std::string_view label, ImU32 colour, std::string_view original_file,
                               app::EditorState& editor, std::string_view id);

// What the action row's buttons saw this frame.
struct VoiceOverActionRow {
  ui::Response split;
  ui::Response move;
  ui::Response remove;
};

// One row: "Split at playhead" (hover text "S"; takes clicks only while the
// playhead lies in `placement`, and then splits the take `id` there), "Move
// to playhead" (`app::move_voice_over_to_playhead`) and "Delete"
// (`app::delete_selection`, which removes the selected take).
VoiceOverActionRow voice_over_action_row(const engine::VoiceOverPlacement& placement, app::EditorState& editor,
                                         std::string_view id);

}  // namespace kr::studio
