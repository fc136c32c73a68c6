#include "app/voice_over/take_commands.hpp"

#include <algorithm>
#include <vector>

#include "engine/timeline.hpp"
#include "project/timeline/voice_settings.hpp"
#include "speech/cloud_voices.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

std::vector<project::VoiceOver>* first_scene_takes(EditorState& editor) {
  auto& scenes = editor.session.package.project.scenes;
  return scenes.empty() ? nullptr : &scenes.front().voiceOvers;
}

project::VoiceOver* find_take(std::vector<project::VoiceOver>& takes, std::string_view id) {
  const auto it = std::find_if(takes.begin(), takes.end(), [&](const project::VoiceOver& v) { return v.id == id; });
  return it == takes.end() ? nullptr : &*it;
}

}  // namespace

std::string enhanced_take_label(const project::VoiceOver& take) {
  if (const auto enhancement = project::voice_over_enhanced_file(take)) {
    if (const speech::CloudVoiceRef voice = speech::find_cloud_voice(*enhancement)) return "Re-voiced as " + voice->name;
  }
  return "Cleaned up";
}

bool shows_enhanced_take_row(const project::VoiceOver& take) {
  return !project::voice_over_tts_voice_id(take) && project::voice_over_enhanced_file(take).has_value();
}

bool playhead_inside_take(const engine::VoiceOverPlacement& placement, double playhead_ms) {
  return placement.output_start_ms <= playhead_ms && playhead_ms < placement.output_end_ms;
}

void use_original_take(EditorState& editor, std::string_view id) {
  std::vector<project::VoiceOver>* takes = first_scene_takes(editor);
  if (takes == nullptr) return;
  const project::VoiceOver* clicked = find_take(*takes, id);
  if (clicked == nullptr) return;
  const std::string enhanced_file = clicked->fileName;
  undoable_edit(editor, [&] {
    for (project::VoiceOver& take : *first_scene_takes(editor)) {
      if (take.fileName == enhanced_file) project::voice_over_revert_enhancement(take);
    }
  });
  show_notice(editor, "Back to the voice-over as recorded");
}

void move_voice_over_to_playhead(EditorState& editor, std::string_view id) {
  std::vector<project::VoiceOver>* takes = first_scene_takes(editor);
  if (takes == nullptr || find_take(*takes, id) == nullptr) return;
  const double start = engine::timeline_source_time(editor.session.segments, editor.playhead_ms).value_or(0.0);
  undoable_edit(editor, [&] { find_take(*first_scene_takes(editor), id)->sourceStartMs = start; });
}

}  // namespace kr::app
