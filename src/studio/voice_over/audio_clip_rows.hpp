#pragma once
// The two action rows of a selected detached audio clip's inspector, with
// the "Layer N" label the inspector writes between them
// (`app::audio_clip_layer_label`). They keep no state: each button runs one
// of the editor's timeline commands (app/editor/timeline_commands.hpp),
// which takes the undo step and reports with the notice line.

#include <cstdint>
#include <string_view>

#include "ui/widgets.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

struct AudioClipActionRow {
  ui::Response split;
  ui::Response split_to_new_layer;
  ui::Response remove;
};

// "Split at playhead" (`app::split_at_playhead`), "Split to new layer" (the
// clip `clip_id` cut at the playhead, its right-hand part one lane down) and
// "Delete" (`app::delete_selection`), in one row.
AudioClipActionRow audio_clip_action_row(app::EditorState& editor, std::string_view clip_id);

struct AudioClipLayerButtons {
  ui::Response up;
  ui::Response down;
};

// "Move up" (disabled on lane 0) and "Move down", moving the clip `clip_id`
// one lane, in one row.
AudioClipLayerButtons audio_clip_layer_buttons(app::EditorState& editor, std::string_view clip_id,
                                               std::uint32_t lane);

}  // namespace kr::studio
