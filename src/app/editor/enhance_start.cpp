#include "app/editor/enhance_start.hpp"

#include "app/editor/editor_state.hpp"
#include "library/voices/enhance.hpp"
#include "project/timeline/voice_settings.hpp"

namespace kr::app {

std::string enhance_label(const std::optional<std::string>& voice) { return voice.value_or("clean"); }

bool enhance_already(const project::VoiceOver& take, const std::optional<std::string>& voice) {
  const auto enhanced = project::voice_over_enhanced_file(take);
  return enhanced && *enhanced == enhance_label(voice);
}

std::string enhance_button_text(const std::optional<std::string>& voice,
                                const speech::CloudVoiceCatalogue& catalogue) {
  if (!voice) return "Clean up voice-over";
  const speech::CloudVoiceRef found = speech::find_cloud_voice(*voice, catalogue);
  return "Re-voice as " + (found ? found->name : std::string("this voice"));
}

bool start_enhance(EditorState& editor, std::string_view voice_over_id, const std::optional<std::string>& voice,
                   const library::VoiceBackend& backend) {
  if (editor.enhance) return false;
  const project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return false;
  const project::VoiceOver* take = nullptr;
  for (const project::VoiceOver& v : project.scenes.front().voiceOvers) {
    if (v.id == voice_over_id) {
      take = &v;
      break;
    }
  }
  if (take == nullptr) return false;
  editor.enhance = library::spawn_voice_enhance(editor.package_path(), std::string(project::voice_over_original_file(*take)),
                                                take->fileName, voice, backend);
  editor.enhancing_voice_over = std::string(voice_over_id);
  editor.enhance_voice = voice;
  editor.enhance_progress.reset();
  editor.enhance_error.reset();
  return true;
}

}  // namespace kr::app
