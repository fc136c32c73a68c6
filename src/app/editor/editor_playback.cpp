#include "app/editor/editor_playback.hpp"

#include "recording/capture_targets.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

PlaybackToggle toggle_playback(EditorState& editor) {
  if (editor.voice_over_take && editor.playing) return PlaybackToggle::TakeToEnd;
  if (editor.playing) {
    editor.playing = false;
    audio::player_pause(*editor.audio.player);
    return PlaybackToggle::Paused;
  }
  editor.playhead_ms = audio::player_play(editor.audio, editor.playhead_ms, editor.timeline_end_ms());
  editor.playing = true;
  editor.playback_tick_at.reset();
  return PlaybackToggle::Started;
}

void refresh_capture_devices(EditorState& editor, const platform::AudioDeviceService& devices) {
  editor.voice_over_window_open = true;
  editor.microphones = recording::list_microphones(devices);
}

}  // namespace kr::app
