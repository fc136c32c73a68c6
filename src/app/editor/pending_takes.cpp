#include "app/editor/pending_takes.hpp"

#include "audio/audio_player.hpp"

namespace kr::app {

void add_voice_over_take(EditorState& editor) {
  editor.playing = false;
  audio::player_pause(*editor.audio.player);
  editor.voice_over_take.reset();
}

}  // namespace kr::app
