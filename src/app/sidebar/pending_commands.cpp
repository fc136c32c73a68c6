#include "app/sidebar/pending_commands.hpp"

#include <algorithm>

#include "project/document/scene.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/undoable_edits.hpp"
#include "app/sidebar/inspector_rules.hpp"

namespace kr::app {

void delete_selection(EditorState& editor) {
  if (editor.selected_zoom) {
    remove_zoom_by_id(editor, *std::exchange(editor.selected_zoom, std::nullopt));
  } else if (editor.selected_mask) {
    remove_mask_by_id(editor, *std::exchange(editor.selected_mask, std::nullopt));
  } else if (editor.selected_audio_clip) {
    const std::string id = *std::exchange(editor.selected_audio_clip, std::nullopt);
    undoable_edit(editor, [&] {
      std::optional<std::vector<project::AudioClip>> clips = detail::first_scene_audio_clips(editor);
      if (!clips) return;
      std::erase_if(*clips, [&](const project::AudioClip& clip) { return clip.id == id; });
      detail::store_first_scene_audio_clips(editor, std::move(*clips));
    });
  }
}

void set_clip_speed(EditorState& editor, std::string_view id, double speed) {
  undoable_edit(editor, [&] {
    change_audio_clip(editor, id, [&](project::AudioClip& clip) { clip.speed = std::clamp(speed, 0.25, 16.0); });
  });
}

std::vector<std::pair<std::optional<std::string>, std::string>> transition_choices(std::size_t index) {
  if (index == 0) return {{std::nullopt, "None"}, {"fade-black", "From black"}};
  return {{std::nullopt, "Cut"}, {"crossfade", "Crossfade"}, {"fade-black", "Dip to black"}, {"blur", "Blur"}};
}

}  // namespace kr::app
