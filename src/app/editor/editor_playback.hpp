#pragma once
// Play and pause of the editor's timeline, and the voice-over recorder's
// microphone list.

#include <cstdint>

#include "platform/audio_devices.hpp"

namespace kr::app {

struct EditorState;

// What `toggle_playback` did.
enum class PlaybackToggle : std::uint8_t {
  Started,
  Paused,
  // A voice-over take records while the timeline plays: nothing changed;
  // the caller ends the take instead (the voice-over recorder's
  // `add_voice_over_take`, which stops playback and keeps the take).
  TakeToEnd,
};

// Play or pause, on the GUI thread.
//  - A take recording while playing: `TakeToEnd`, nothing changes.
//  - Playing: clears `playing` and the player's flag; the playhead and the
//    player's position stay where they are.
//  - Otherwise: from 0 when the playhead is within 1 ms of the timeline's
//    end or past it (always without segments), else from the playhead;
//    sets `playing`, clears `playback_tick_at`, and starts the player there
//    (`player_play`: its position set, its clock anchor cleared).
PlaybackToggle toggle_playback(EditorState& editor);

// Opens the voice-over recorder window and lists the microphones anew into
// `microphones` (an empty list when there are none). The chosen microphone
// stays chosen even when it is no longer listed.
void refresh_capture_devices(EditorState& editor,
                             const platform::AudioDeviceService& devices = platform::system_audio_devices());

}  // namespace kr::app
