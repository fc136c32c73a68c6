#include "app/editor/editor_open.hpp"

#include <cstdlib>
#include <string>
#include <utility>

#include "audio/audio_decoders.hpp"
#include "audio/audio_mixer.hpp"
#include "core/log.hpp"
#include "engine/audio_lanes.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/editor/unit_rect.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::editor"); }

// The compositor of the preview, or why there is none.
void make_compositor(EditorState& editor) {
  if (!editor.session.gpu) {
    editor.compositor_error = "the project was opened without a GPU";
    return;
  }
  auto compositor = render::compositor_new(editor.session.gpu);
  if (compositor) {
    editor.compositor.emplace(std::move(*compositor));
    return;
  }
  editor.compositor_error = compositor.error().text();
  log()->warn("the preview cannot render: {}", *editor.compositor_error);
}

void open_audio(EditorState& editor, const EditorOpenServices& services) {
  editor.audio.decode = services.decode;
  editor.audio.stream = audio::open_playback_output(editor.audio.player, services.speaker);
  audio::audio_decode_clips(editor.audio, editor.session);
}

void apply_start_up_variables(EditorState& editor) {
  if (const char* key = std::getenv("KR_START_SECTION")) {
    editor.sidebar_section = sidebar_section_from_key(key).value_or(SidebarSection::Agent);
  }
  if (std::getenv("KR_MY_VOICE_FORM") != nullptr) editor.my_voice.open = true;
  if (std::getenv("KR_START_CROP") != nullptr) {
    editor.crop_dialog = CropDialog{clamp_unit_rect(editor.session.package.project.config.crop.rect01)};
  }
}

}  // namespace

EditorOpenServices EditorOpenServices::system() {
  return EditorOpenServices{platform::system_audio_output(), audio::process_capture_device_memory(),
                            share_with_export_file(), {}};
}

EditorStatePtr open_editor(session::EditSession session, const EditorOpenServices& services) {
  engine::normalize_lanes(session.package.project, session.segments);
  EditorStatePtr editor(new EditorState(std::move(session)));
  editor->project_file_stamp = session::file_stamp(project_file(*editor));
  set_preview_size(*editor);
  make_compositor(*editor);
  open_audio(*editor, services);
  editor->playhead_ms = restored_playhead_ms(editor->session.package.project, editor->session.segments);
  editor->chosen_microphone = services.microphone_memory.remembered();
  editor->export_panel =
      open_export_panel_state(editor->session.package.project.id, services.share_setting_file);
  apply_start_up_variables(*editor);
  return editor;
}

bool editor_take_input_events(EditorState& editor, bool wait) {
  if (!session::session_apply_input_events(editor.session, wait)) return false;
  editor.rendered_preview_time.reset();
  return true;
}

double restored_playhead_ms(const project::Project& project, const engine::SegmentList& segments) {
  const core::Json* stored = project.data.find_value(kPlaybackPositionKey);
  if (stored == nullptr || !stored->is_number()) return 0;
  return engine::timeline_output_time(segments, stored->get<double>()).value_or(0);
}

}  // namespace kr::app
