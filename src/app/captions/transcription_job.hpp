#pragma once
// The captions panel's transcription job: started from the panel, followed
// by a poll every frame, cancelled from the panel. The job runs
// `speech::transcription_worker` on its own thread ("transcription") and
// touches no editor state; it reports only through its channel and reads
// only the shared cancel flag. At most one runs per editor. GUI thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/editor/panel_states.hpp"

namespace kr::app {

struct EditorState;

// The failure a job ends with when its channel closed without its last
// report (the thread could not start or ended abnormally).
inline constexpr std::string_view kTranscriptionStopped = "the transcription stopped unexpectedly";

// Starts a job on `package_folder` unless one runs (then nothing happens):
// a new channel and cancel flag, the language from the typed text
// (`transcription_language`), the model of `state.model`, progress
// Preparing, the last result cleared. `language` given overrides the typed
// text (the agent's request).
void start_transcription(TranscriptionPanelState& state, const std::filesystem::path& package_folder);
void start_transcription(TranscriptionPanelState& state, const std::filesystem::path& package_folder,
                         std::optional<std::string> language);

// Sets the running job's cancel flag; the job stays running until its last
// report ("cancelled") arrives. Nothing without a job.
void cancel_transcription(TranscriptionPanelState& state);

// Drains the job's waiting reports without blocking: progress replaces
// `progress`; the last report becomes `last_result` and ends the job, and
// on success the caption lines are rebuilt from the package's transcripts
// and the preview renders again. A channel closed without that report ends
// the job with `kTranscriptionStopped`. Edits no project field and takes no
// undo step. Also starts the agent's requested transcription when no job
// runs. Returns whether a job is still running (the caller repaints within
// 150 ms then). The editor frame calls it every frame.
bool poll_transcription_job(EditorState& editor);

// What the panel says of the last result: nothing before one; "Transcribed
// {n} words." (n > 0), "No speech was found in the microphone recording or
// voice-overs." (0), "Cancelled." (the failure "cancelled"), or
// "Transcription failed: {text}" (`failed` set: shown as an error), or the
// error alone when it is a sentence of its own (it starts with a capital:
// "Could not download the speech model (148 MB): this computer is offline.
// ...").
struct TranscriptionResultLine {
  std::string text;
  bool failed = false;
};
std::optional<TranscriptionResultLine> transcription_result_line(const TranscriptionPanelState& state);

}  // namespace kr::app
