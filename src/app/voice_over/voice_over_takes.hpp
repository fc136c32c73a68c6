#pragma once
// Voice-over takes: recording from the microphone while the project plays
// from the playhead, and keeping what was recorded as a voice-over of the
// first scene, anchored at the source time where the take began. A take is
// a 16-bit mono WAV file in the package's "voiceovers" folder; takes under
// 300 ms are dropped. The recorder window, the R and Space keys, the insert
// menu and the editor frame drive these. GUI thread.

#include "app/editor/editor_state.hpp"
#include "recording/audio_recorders.hpp"

namespace kr::app {

// A take starts this close to the timeline's end or later from 0 instead.
inline constexpr double kTakeRewindMargin = 500;

// Starts a take unless one runs or an export runs or waits to show its
// result (then nothing changes and no notice shows).
//  - A playhead at or after the timeline's end minus 500 ms (always without
//    segments) moves to 0, the player's position with it.
//  - The take is anchored at the playhead's source time (0 where none) and
//    named after the chosen microphone, else the system default's label.
//  - The window's level meter closes (the take opens the microphone itself).
//  - A microphone that does not open: the notice "Could not start the
//    microphone: <reason>", nothing else changes.
//  - Otherwise the recorder window opens, the notice reads "Recording
//    voice-over from <label>", the player's master volume goes to 0 (the
//    project is heard as silence while the microphone listens) and playback
//    starts from the playhead.
void start_voice_over_recording(EditorState& editor,
                                const recording::AudioServices& services = recording::AudioServices::system());

// Ends the running take and keeps it; nothing without one. First, whatever
// becomes of the take: playback stops and the master volume goes back to 1.
// Then, with the notice telling which:
//  - under 300 ms: "Voice-over too short: discarded", no file, no undo step;
//  - the package folder is gone, or the file cannot be written: "Could not
//    save the voice-over: <reason>", no undo step, nothing created;
//  - otherwise one undo step adds the voice-over (`new_recorded_voice_over`)
//    to the first scene and selects it; the notice warns when the take is
//    silent (before distorted) or distorted, else reads "Added voice-over".
// Undoing the step keeps the file.
void add_voice_over_take(EditorState& editor);

// The editor frame's step: a take still recording while the editor no
// longer plays (playback reached the end, or was paused) is ended and kept
// with `add_voice_over_take`. Call once per frame.
void end_voice_over_take_if_stopped(EditorState& editor);

// The notice for a kept take recorded from `label`.
std::string kept_take_notice(bool silent, bool distorted, std::string_view label);

// ---------------------------------------------------------------------------
// The recorder window's meter and place

// The device the window's meter listens to: the chosen microphone's id, else
// "default".
std::string voice_over_meter_device(const EditorState& editor);

// While no take runs, keeps `voice_over_meter` open on that device
// (`keep_meter_open`: a device that does not open is tried again at most once
// a second). `now_s` in seconds of a steady clock.
void keep_voice_over_meter(EditorState& editor, double now_s, const MeterOpener& open = {});

// The value the meter shows now, `meter_bar_level` of the take's level while
// a take runs, else of the meter's, else 0; it goes into `meter_history` (at
// most kMeterHistoryLength values) unless a value went in less than 50 ms
// before `now`.
float sample_voice_over_meter(EditorState& editor, EditorClock::time_point now);

// The window is not shown: its meter closes and its history empties.
void close_voice_over_meter(EditorState& editor);

// The window's stored place, read from its setting file on the first call.
const std::optional<WindowFraction>& voice_over_window_place(EditorState& editor);

// Sets a new place (none: back to the default); with `store` it also goes
// into the setting file (a drag's end, a reset; not every frame of a drag).
void set_voice_over_window_place(EditorState& editor, std::optional<WindowFraction> place, bool store);

}  // namespace kr::app
