#pragma once
// The small states that the editor's panels keep from one frame to the next
// inside `EditorState` (app/editor/editor_state.hpp), for the panels whose
// states have no header of their own. Each starts as it is when a project
// opens. The timeline panel, the captions panel's
// transcription, the photo browser and the own-voice sample recorder hold
// only what the editor's opening sets yet: the panels that draw them add
// their fields here as they are built.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/timeline/snap.hpp"
#include "audio/microphone.hpp"
#include "library/narration/my_voice_job.hpp"
#include "app/timeline/waveform.hpp"
#include "project/config/values.hpp"

namespace kr::app {

// The timeline panel's state: its zoom, lanes and drags.
struct TimelineState {
  // Points per second of timeline time; 40 until the panel first fits the
  // whole timeline into its width.
  float timeline_zoom = 40;
  // The recording's waveform (`waveform_peaks`).
  WaveformCache waveform_cache;
  // Where the drag of this frame snapped; cleared at the start of each frame.
  SnapGuide snap_guide;
};

// The captions panel's transcription job.
struct TranscriptionJob {
  // A transcription asked for by the agent, with its language (none: the
  // transcriber detects it), for the captions panel to start.
  std::optional<std::optional<std::string>> requested;
};

// The sidebar's photo browser.
struct PhotoBrowserState {};

// The own-voice panel's sample recorder: its microphone streams while it
// shows.
struct MyVoiceRecorder {};

// One saved sample of the own-voice form: a take recorded in the form or an
// audio file dropped on it.
struct VoiceSample {
  std::filesystem::path path;
  // None for a take recorded here (the form words its row); a dropped file
  // carries its name.
  std::optional<std::string> label;
  double duration_ms = 0;
  bool silent = false;
  bool distorted = false;
};

// The own-voice form of the editor's voice panel: the sample recorder, the
// recordings chosen for a voice, its name and consent, and the make job.
struct MyVoiceState {
  bool open = false;
  // The recordings the voice is made from, in the order they were ticked.
  std::vector<std::filesystem::path> chosen;
  // Every saved sample, in the order they came.
  std::vector<VoiceSample> recordings;
  // The line under the recorder (a judged sample, a failed drop or save).
  std::optional<std::string> message;
  std::string name_text;
  // The own voice being made again, when the form was opened for one.
  std::optional<std::string> remake_id;
  // "Reduce background noise" turned off.
  bool no_noise_reduction = false;
  // "This is my own voice" ticked.
  bool consent = false;
  // The sample being recorded, and the recorder's latest input levels.
  std::optional<audio::MicrophoneTake> take;
  std::vector<float> level_history;
  // The make-my-voice job and its progress.
  library::MyVoiceJob job;
};

// The crop dialog while it is open: the rectangle being edited, in fractions
// of the recording's frame.
struct CropDialog {
  project::Rect rect;
};

}  // namespace kr::app
