#pragma once
// The small states that the editor's panels keep from one frame to the next
// inside `EditorState` (app/editor/editor_state.hpp), for the panels whose
// states have no header of their own. Each starts as it is when a project
// opens. The timeline panel and the own-voice sample recorder hold
// only what the editor's opening sets yet: the panels that draw them add
// their fields here as they are built.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "engine/audio_lanes.hpp"
#include "project/timeline/media.hpp"
#include "app/editor/axis.hpp"
#include "app/editor/drags.hpp"
#include "audio/microphone.hpp"
#include "app/editor/meter_keeper.hpp"
#include "app/editor/zoom_mask_item.hpp"
#include "library/narration/my_voice_job.hpp"
#include "library/photos/photo_download.hpp"
#include "library/photos/photo_search.hpp"
#include "project/timeline/audio_clip.hpp"
#include "speech/transcribe.hpp"
#include "project/config/values.hpp"

namespace kr::audio {
class PeakPyramid;
}

namespace kr::app {

// Where a running transcription is: fetching the speech model, loading it,
// or working through its sources.
using TranscriptionStage =
    std::variant<speech::TranscriptionPreparing, speech::TranscriptionDownloading, speech::TranscriptionTranscribing>;

// One file of the recording's waveform: its peaks at every zoom and the
// stretch of source time it covers.
struct WaveformFile {
  std::shared_ptr<const audio::PeakPyramid> peaks;
  double start_ms = 0;
  double end_ms = 0;
};

struct WaveformCache {
  // The files in source-time order; empty until a waveform is ready.
  std::vector<WaveformFile> files;
  project::AudioTrackKind kind = project::AudioTrackKind::Microphone;
  double duration_ms = 0;
  // The player's audio revision when the cache was last found current.
  std::uint64_t revision = 0;

  bool ready() const { return !files.empty() && duration_ms > 0; }
};

// A music file's waveform: its peaks and the decoded length in ms.
struct MusicPeaks {
  std::vector<float> peaks;
  double length_ms = 0;
  // The decoded samples they were made from.
  std::weak_ptr<const std::vector<float>> source;
};

// A take's waveform and the decoded samples it was made from.
struct TakePeaks {
  std::vector<float> peaks;
  std::weak_ptr<const std::vector<float>> source;
};

// What the timeline's one context menu was opened on: the kind of item
// ("clip", "zoom", "voice-over", ...) and its id, or the slice's index.
struct TimelineMenuTarget {
  std::string kind;
  std::string id;
  std::optional<std::size_t> slice;
};

// What decides the timeline panel's rows (app/timeline/panel_frame.hpp).
struct TimelineRows {
  bool audio_block = false;       // the audio lanes show
  std::uint32_t audio_lanes = 1;  // at least 1
  std::uint32_t layer_lanes = 0;
  bool masks = false;
  bool zooms = false;
};

// The timeline panel's state: its zoom and scroll, its drags and the
// waveforms it drew. The editor keeps it between frames; the panel borrows it
// for each frame (app/timeline/panel_frame.hpp).
struct TimelineState {
  // The gestures in progress, each with the project as it was at the press.
  std::optional<RangeDrag> range_drag;
  std::optional<AudioClipDrag> audio_clip_drag;
  std::optional<LaneItemDrag> lane_item_drag;
  // The project when a chapter started being dragged.
  std::optional<project::Project> chapter_drag_snapshot;
  // The recording's waveform (`waveform_peaks`).
  WaveformCache waveform_cache;
  // The takes' and music files' waveforms by their decoded-audio key, and the
  // player's audio revision when both were last checked.
  std::map<std::string, TakePeaks> voice_over_peaks;
  std::map<std::string, MusicPeaks> music_peaks;
  std::uint64_t peaks_generation = 0;
  // Where the drag of this frame snapped; cleared at the start of each frame.
  SnapGuide snap_guide;
  // The output time under the pointer at the last right-click on a row or
  // lane; the menus opened there act at it.
  double context_menu_time_ms = 0;
  // The context menu's body while it is open, and a request to open it
  // (`open_timeline_menu`, app/timeline/panel_frame.hpp).
  std::optional<TimelineMenuTarget> menu;
  bool menu_open_requested = false;
  // Pixels per second of axis time, within [5, 400]; the first frame fits
  // the whole timeline into the panel's width.
  float px_per_second = 40;
  // Horizontal scroll in pixels, within [0, content width - panel width].
  float scroll_x = 0;
  // Whether the first frame's fit has run: it runs once per state, so a
  // zoom that later lands on 40 with no scroll stays.
  bool fitted = false;
  // Keep the playhead in view while playing; set whenever playback starts,
  // cleared by a wheel zoom or scroll.
  bool follow_playhead = true;
  // The editor's playing flag as the previous frame saw it.
  bool was_playing = false;
  // The rows as last worked out, for the session's revision and whether a
  // move drag ran then (`timeline_rows_of_frame`).
  struct RowsMemo {
    std::uint64_t revision = 0;
    bool moving_drag = false;
    TimelineRows rows;
  };
  std::optional<RowsMemo> rows_memo;
  // What the clip row last read of the recording's audio, for the session's
  // revision (`clip_row_sound_of_frame`).
  struct ClipRowSources {
    std::uint64_t revision = 0;
    std::vector<project::AudioTrackKind> tracks;
    bool audio_clips_listed = false;
  };
  std::optional<ClipRowSources> clip_row_sources;
  // The recording's audio tracks, the scene's detached audio clips as stored
  // and where they play, for the session's revision
  // (`scene_audio_clips_of_frame`).
  struct SceneAudioClips {
    std::uint64_t revision = 0;
    std::vector<project::AudioTrackKind> tracks;
    std::optional<std::vector<project::AudioClip>> stored;
    std::vector<engine::AudioClipPlacement> placed;
  };
  std::optional<SceneAudioClips> scene_audio_clips;
  // The zoom row's and the mask row's items and each one's boxes on the
  // axis, for the session's revision (`zoom_mask_items_of_frame`).
  struct ZoomMaskRow {
    std::uint64_t revision = 0;
    std::size_t segments = 0;
    std::vector<ZoomMaskLaneItem> items;
    std::vector<std::vector<AxisSpan>> spans;  // one list per item
  };
  std::optional<ZoomMaskRow> zoom_row;
  std::optional<ZoomMaskRow> mask_row;
  // The recorded-audio lanes' waveform bars as last worked out: a half
  // height per pixel column of each lane, with the numbers (view, zoom,
  // scroll, clips' revision, files' stretches) and the peaks they were
  // worked out from. While only the playhead moves they are drawn again as
  // they are.
  struct LaneBars {
    std::vector<double> key;
    std::vector<const void*> peaks;
    std::vector<std::vector<float>> heights;
    std::uint64_t generation = 0;  // one more at each working out
  };
  LaneBars lane_bars;
  // The shapes the recorded-audio lanes painted last, of a type that the
  // panel drawing them keeps (`ui::KeptShapes`).
  std::shared_ptr<void> lane_shapes;
};

// The captions panel's transcription (app/captions/transcription_job.hpp):
// the job in flight, the options of the next one and the outcome of the last.
// The options live as long as the editor; they are not saved with the project.
struct TranscriptionPanelState {
  // A running job's ends: its events and the cancel flag it reads.
  struct Running {
    core::Receiver<speech::TranscriptionEvent> events;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  std::optional<Running> job;  // none while idle
  // The Language field's text as typed; empty: detected.
  std::string language;
  // The last finished job: the words written, or its failure text
  // ("cancelled" when the user stopped it). None before the first.
  std::optional<Result<std::uint64_t, std::string>> last_result;
  // The running job's latest report.
  TranscriptionStage progress;
  // The speech model of the next job: 0 base, 1 small.
  std::uint8_t model = 0;
  // Where jobs get their model (the real store; tests hand in a model file).
  speech::TranscriptionSettings settings;
  // A transcription asked for by the agent, with its language (none: the
  // transcriber detects it); started by the next poll when no job runs.
  std::optional<std::optional<std::string>> requested;
};

// An image or video being brought into the package by the insert command's
// job (app/timeline/insert_commands.hpp): the picked file, the playhead when it
// was picked, and the job's one reply.
struct MediaImportJob {
  std::filesystem::path source;
  double playhead_ms = 0;
  core::ReplyReceiver<Result<project::MediaItem, std::string>> reply;
};

// The sidebar's photo browser (app/sidebar/photo_browser_rules.hpp): the
// search with its text and last message, the latest thumbnail job, the
// running download, the photos shown and the pages loaded.
struct PhotoBrowserState {
  library::PhotoSearch search;
  // The latest thumbnail job; an older job's thumbnails are no longer read.
  std::optional<core::Receiver<library::ThumbnailReady>> thumbnail_receiver;
  // The download in flight and the photo it fetches; none while idle.
  std::optional<core::Receiver<library::FetchMessage>> download_receiver;
  std::optional<std::string> downloading_id;
  // Written by the download, read by the grid: -1 until the size is known.
  std::shared_ptr<core::ProgressCell> download_progress = std::make_shared<core::ProgressCell>(0.0f);
  std::vector<library::Photo> photos;  // in the order received
  library::ThumbnailTable thumbnails;
  std::uint32_t page = 0;         // the page of the last reply
  std::uint32_t total_pages = 0;  // as the last reply gave it
  bool started = false;           // the first search has been started
};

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
  // When the last level went into the history.
  std::optional<std::chrono::steady_clock::time_point> level_sampled_at;
  // The recorder's level meter while it shows without a take, and its pacing.
  std::optional<audio::LevelMeter> meter;
  MeterKeeper meter_keeper;
  // When the recorder was last drawn: the meter closes once it is not drawn
  // for more than 500 ms.
  std::optional<std::chrono::steady_clock::time_point> drawn_at;
  // The make-my-voice job and its progress.
  library::MyVoiceJob job;
  // The last failure of making or renaming a voice.
  std::optional<std::string> making_error;
  // The voice a finished job made, taken by the panel in its next frame.
  std::optional<std::string> pending_voice_choice;
};

// The voice-over inspector's script edit: the take it belongs to and the
// text being edited (reset when another take is selected).
struct TakeScriptBuffer {
  std::string take_id;
  std::string text;
};

// The crop dialog while it is open: the rectangle being edited, in fractions
// of the recording's frame.
struct CropDialog {
  project::Rect rect;
  // A drag of the rectangle on the canvas: its rectangle at press, the edges
  // grabbed (-1 left or top, +1 right or bottom, 0 neither: it moves) and
  // the press position in points.
  bool dragging = false;
  project::Rect drag_start_rect;
  std::int8_t handle_x = 0;
  std::int8_t handle_y = 0;
  float press_x = 0;
  float press_y = 0;
};

}  // namespace kr::app
