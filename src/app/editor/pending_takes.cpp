#include "app/editor/pending_takes.hpp"

#include "audio/audio_player.hpp"
#include "app/editor/editor_playback.hpp"

namespace kr::app {

void add_voice_over_take(EditorState& editor) {
  editor.playing = false;
  audio::player_pause(*editor.audio.player);
  editor.voice_over_take.reset();
}

void start_voice_over_recording(EditorState& editor) { refresh_capture_devices(editor); }

}  // namespace kr::app
