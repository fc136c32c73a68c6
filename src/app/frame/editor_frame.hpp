#pragma once
// The editor frame's steps that draw nothing, in the order the editor
// screen runs them every frame before it lays out its panels: the quiet
// save after an edit, the playback clock, the keyboard shortcuts, the
// agent's events and the background jobs' results. Job results reach the
// project only here (and through the agent's run), by the editor's undo
// rules. Everything runs on the GUI thread and never waits for a job.
//
// The frame asks for its own repaints: continuously while playing; within
// the rest of the save delay (at least 100 ms); every 100 ms while the audio
// decoders work; every 150 ms while a transcription, narration, enhancement
// or own-voice making job runs; every 50 ms while the own-voice recorder
// has its microphone open.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dialogs.hpp"
#include "app/host/app_host.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

// The quiet save waits this long after the last edit, and no longer than
// kAutosaveLongest after the first unsaved edit, so that a run of edits is
// on disk within two seconds of its start even while it goes on; held back,
// it tries again this often.
inline constexpr std::chrono::milliseconds kAutosaveDelay{1500};
inline constexpr std::chrono::milliseconds kAutosaveLongest{1500};
// After a failed save (a full disk) the quiet save tries again this long
// after the failure.
inline constexpr std::chrono::milliseconds kAutosaveFailedRetry{3000};
inline constexpr std::chrono::milliseconds kAutosaveRetry{100};
inline constexpr std::chrono::milliseconds kDecodeRepaint{100};
inline constexpr std::chrono::milliseconds kJobRepaint{150};
inline constexpr std::chrono::milliseconds kRecorderRepaint{50};

// The repaint a frame asks for: none, at once (zero), or within a delay. A
// shorter request wins over a longer one.
struct FrameRepaint {
  std::optional<std::chrono::milliseconds> within;
  void ask(std::chrono::milliseconds delay) { within = within ? std::min(*within, delay) : delay; }
};

// What the frame's steps read of the toolkit in this frame.
struct EditorFrameInput {
  EditorClock::time_point now;
  // A pointer button is down (a drag in progress holds the save back).
  bool pointer_held = false;
  // A widget holds the keyboard (a text field being edited).
  bool text_focused = false;
  // The field holding the keyboard is empty with nothing of its own to undo
  // (redo): its Ctrl+Z (Ctrl+Shift+Z) is the project's.
  bool field_passes_undo = false;
  bool field_passes_redo = false;
};

// The quiet save: once `dirty` has stood for kAutosaveDelay since
// `last_edit_at`, or for kAutosaveLongest since `first_unsaved_edit_at`,
// with no pointer button held and the package folder still a folder,
// `editor_save_project` without feedback. Otherwise, while unsaved edits
// wait, a repaint within the rest of the delay, never sooner than
// kAutosaveRetry (so a held button or a missing folder retries every
// 100 ms). After a failed save it waits kAutosaveFailedRetry from the
// failure; while a save is refused because another window changed the
// project (save_changed_elsewhere()) it does nothing.
void autosave_step(EditorState& editor, const EditorFrameInput& input, FrameRepaint& repaint);

// The repaint the quiet save needs at `now`, as `autosave_step` asks for
// it: within the rest of the delay, never sooner than kAutosaveRetry; none
// while nothing waits unsaved or the save is held back until the user asks.
// The App asks for it after the editor's whole frame, so that whatever
// changed the project in that frame (a job's result, a panel) is saved
// without another input.
std::optional<std::chrono::milliseconds> quiet_save_repaint(const EditorState& editor, EditorClock::time_point now);

// The playhead while playing (`follow_player_playhead`: the speaker's clock
// with decoded audio and an open stream, else the time since
// `playback_tick_at`, which becomes `now`). At the timeline end the playhead
// stops there and playing ends for the editor and the player. Asks for the
// next frame at once while playing; nothing while paused.
void playback_step(EditorState& editor, const EditorFrameInput& input, FrameRepaint& repaint);

// The agent's transcription request, before the transcription job's poll
// starts it: dropped (with its language) while a job runs; otherwise a
// project with unsaved changes whose folder still exists is saved with
// feedback first, so the job reads what the user sees.
void prepare_requested_transcription(EditorState& editor);

// The notices of an enhancement's end.
inline constexpr std::string_view kEnhanceCleaned = "Cleaned up the voice-over";
inline constexpr std::string_view kEnhanceTargetGone = "The voice-over was deleted while ElevenLabs was working on it";
inline constexpr std::string_view kEnhanceStopped = "the enhancement stopped unexpectedly";

// Drains the enhancement job without waiting. Progress is kept for the
// panel. A result whose voice-over file is still in the first scene gives
// every voice-over playing that file the new file in one undo step, and the
// notice "Re-voiced the voice-over as <voice's name>" (a known cloud voice)
// or kEnhanceCleaned; when none plays it any more the result is dropped with
// kEnhanceTargetGone. A failure becomes the panel's error for the job's
// voice-over, except "cancelled"; a channel closed without its last message
// fails with kEnhanceStopped. Either way the job, its voice-over, voice and
// progress are cleared. Returns whether the job still runs.
bool poll_enhance(EditorState& editor);

// The jobs' results of this frame: the recording's input events once read
// (`editor_take_input_events`), the photo and music downloads' ends
// (`take_photo_download`; `take_music_track_job`, whose track becomes the
// selected music part's or the video's music as the audio panel chooses
// it), the agent's events, the transcription
// (with its request), the narration takes, the enhancement and the own-voice
// panels' jobs, with their repaints.
void editor_job_steps(EditorState& editor, const EditorFrameInput& input, FrameRepaint& repaint);

// Every step above in the frame's order: the save, the decoders' repaint,
// the playback clock, the end of a voice-over take once playing has stopped
// (`end_voice_over_take_if_stopped`), the shortcuts on `presses` (when they
// listen), then the jobs.
void editor_frame_steps(EditorState& editor, const EditorFrameInput& input, std::vector<KeyPress>& presses,
                        FrameRepaint& repaint, platform::Dialogs& dialogs = platform::system_dialogs());

}  // namespace kr::app
