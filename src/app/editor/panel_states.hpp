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

// The My-voice form of the editor's voice panel, as the shell fills it from
// dropped audio files.
struct MyVoiceSample {
  std::filesystem::path path;
  double length_ms = 0;
};
struct MyVoiceForm {
  bool open = false;
  std::vector<std::filesystem::path> recorded_files;
  std::vector<MyVoiceSample> samples;
  std::optional<std::string> error;
};

// The crop dialog while it is open: the rectangle being edited, in fractions
// of the recording's frame.
struct CropDialog {
  project::Rect rect;
};

}  // namespace kr::app
