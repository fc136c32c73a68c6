#include "app/editor/edit_rules.hpp"

#include "audio/audio_decoders.hpp"
#include "core/log.hpp"
#include "session/edit_session.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

void live_refresh(EditorState& editor, LiveAudio audio) {
  if (auto refreshed = session::session_refresh(editor.session); !refreshed) {
    core::logger("kestrova::editor")->warn("the edited project cannot be shown: {}", refreshed.error().chain());
  }
  note_in_place_edit(editor);
  if (audio == LiveAudio::Sync) audio::audio_sync_with_project(editor.audio, editor.session);
}

bool begin_slider_write(EditorState& editor, const SliderGesture& gesture) {
  if (!gesture.changed) return false;
  const bool carried_on = !gesture.reset && editor.slider_gesture == gesture.key;
  if (!carried_on) {
    // Another gesture in progress (a held drag elsewhere) ends before this
    // one takes its own step.
    end_continuous_edits(editor);
    push_undo_step(editor);
    if (!gesture.reset) editor.slider_gesture = gesture.key;
  }
  return true;
}

void end_slider_gesture(EditorState& editor, const SliderGesture& gesture) {
  if (!gesture.active && editor.slider_gesture == gesture.key) editor.slider_gesture.reset();
}

}  // namespace kr::app
