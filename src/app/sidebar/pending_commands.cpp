#include "app/sidebar/pending_commands.hpp"

#include <algorithm>

#include "project/document/scene.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/undoable_edits.hpp"
#include "app/sidebar/inspector_rules.hpp"

namespace kr::app {

void set_clip_speed(EditorState& editor, std::string_view id, double speed) {
  undoable_edit(editor, [&] {
    change_audio_clip(editor, id, [&](project::AudioClip& clip) { clip.speed = std::clamp(speed, 0.25, 16.0); });
  });
}

}  // namespace kr::app
