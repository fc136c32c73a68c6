#pragma once
// The editor's state: the one value behind the editor screen. It holds the
// open project with what is derived from it (the edit session), the preview's
// compositor, the audio player, the undo history, the selection, the
// playhead, the notice line and the states that the editor's panels keep from
// one frame to the next.
//
// The App owns one on the heap while the editor screen shows
// (`EditorScreen`, app/shell/screen.hpp), made by `open_editor`
// (app/editor/editor_open.hpp); dropping it closes everything it owns (the
// speaker stream, microphone streams, job receivers). All editor code runs on
// the GUI thread and takes the state by reference; background jobs never
// touch it, their results come back as messages.
//
// The contracts that every editing surface builds on:
//  - Edits: `push_undo_step`, the change, `editor_after_edit`; gestures that
//    change the project frame by frame end with `commit_project_edit`
//    (app/editor/editor_edit.hpp).
//  - Saving: `editor_save_project` (app/editor/editor_save.hpp).
//  - Selecting: the setters below, never the fields directly (apart from the
//    chapter and the cut, which have no setter).
//  - Messages: `show_notice`.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_player.hpp"
#include "audio/mic_meter.hpp"
#include "audio/microphone.hpp"
#include "export/export_records.hpp"
#include "library/narration/my_voice_job.hpp"
#include "library/narration/narration_job.hpp"
#include "library/voices/enhance.hpp"
#include "library/voices/studio_voice.hpp"
#include "project/document/project.hpp"
#include "render/compositor.hpp"
#include "session/edit_session.hpp"
#include "session/file_stamp.hpp"
#include "app/host/notice.hpp"
#include "app/editor/editor_state_ptr.hpp"
#include "app/editor/agent_panel.hpp"
#include "app/editor/canvas_edit_state.hpp"
#include "app/editor/canvas_state.hpp"
#include "app/editor/panel_states.hpp"
#include "app/editor/voice_over_window.hpp"
#include "app/editor/export_panel_state.hpp"
#include "app/editor/music_panel_state.hpp"
#include "app/editor/preset_dialog_state.hpp"

namespace kr::app {

using EditorClock = std::chrono::steady_clock;

// Which section the sidebar shows. The numbers are fixed; `KR_START_SECTION`
// names a section by its key (`sidebar_section_key`).
enum class SidebarSection : std::uint8_t {
  General = 0,
  Cursor = 1,
  CameraLayout = 2,
  CameraStyle = 3,
  Captions = 4,
  Audio = 5,
  Narration = 6,
  Shortcuts = 7,
  Animations = 8,
  Agent = 9,  // the default; it has no key
  Device = 10,
  Chapters = 11,
};

// "general", "cursor", "camera-layout", "camera-style", "captions", "audio",
// "narration", "shortcuts", "animations", "device", "chapters"; empty for the
// agent.
std::string_view sidebar_section_key(SidebarSection section);
// The section whose key is exactly `key` (case matters); none for any other
// text, the empty one included.
std::optional<SidebarSection> sidebar_section_from_key(std::string_view key);

// The editor's share panel asks for a share link of the open project; with a
// path, that already exported video is uploaded instead of a new render.
struct EditorShareRequest {
  std::optional<std::filesystem::path> exported_video;
  // Without an exported video: how the share renders its own (the defaults
  // when none).
  std::optional<export_::ShareRender> render;
};
struct EditorShareProgress {
  std::string label;
  double fraction = 0;
};

// The most meter values the voice-over recorder keeps.
inline constexpr std::size_t kMeterHistoryLength = 32;

// The text edit in progress of one layer item (its id) and the project
// before its first change.
struct PendingTextSnapshot {
  std::string item_id;
  project::Project before;
};

struct EditorState {
  // The bare state around `opened`: nothing selected, nothing playing, empty
  // history, no compositor and no speaker. `open_editor` makes the state the
  // editor starts with; tests of single steps may start from this one.
  explicit EditorState(session::EditSession opened);
  EditorState(const EditorState&) = delete;
  EditorState& operator=(const EditorState&) = delete;

  // The open package. Edit only `session.package.project`; the rest is
  // derived from it and the recording and is rebuilt by `editor_after_edit`.
  session::EditSession session;
  // Renders the canvas's preview frames, on `session.gpu`. None when it
  // could not be made; `compositor_error` then says why.
  std::optional<render::Compositor> compositor;
  std::optional<std::string> compositor_error;

  // The selection: independent fields, one per kind of item, each an item
  // id; `selected_cut` is the index of the slice whose starting cut is
  // selected. Change them through the setters below.
  std::optional<std::string> selected_zoom;
  std::optional<std::string> selected_mask;
  std::optional<std::string> selected_chapter;
  std::optional<std::string> selected_layer_item;
  std::optional<std::string> selected_audio_clip;
  std::optional<std::string> selected_music_clip;
  std::optional<std::string> selected_voice_over;
  std::optional<std::size_t> selected_cut;

  // The project as it was when the gesture in progress began (a slider held,
  // a value being dragged); none while no gesture runs. Set by
  // `begin_continuous_edit`, committed by `end_continuous_edits`
  // (app/editor/editor_edit.hpp).
  std::optional<project::Project> continuous_edit_before;
  // The layer item being dragged on its lane, with the project at press
  // (app/layers/layer_drag.hpp); none while no layer drag runs.
  std::optional<LayerDrag> layer_drag;
  // The sidebar slider whose gesture has taken its undo step and is still
  // held (app/editor/edit_rules.hpp); `end_continuous_edits` closes it.
  std::optional<std::uint64_t> slider_gesture;
  // The project as it was before the chapter title edits in progress (the
  // first changed keystroke keeps it, later ones write the project in
  // place); none while no title is being edited. Committed as one step once
  // no title field has the focus, once the Chapters tab is no longer drawn,
  // and by `end_continuous_edits`.
  std::optional<project::Project> chapter_title_snapshot;
  // The project as it was before the text edits in progress in the layer
  // item inspector's title fields, with the item they edit; none while no
  // title is being typed. Committed as one step when a field loses the
  // focus, in the first frame the inspector does not draw that item's
  // fields (app/layers/item_inspector_rules.hpp), and by
  // `end_continuous_edits`.
  std::optional<PendingTextSnapshot> pending_text_snapshot;
  // The canvas's direct edits (app/editor/canvas_edit_state.hpp): a mask box
  // dragged, a layer item moved, a title rewritten in place with the project
  // from before its first keystroke. `end_continuous_edits` commits each.
  std::optional<MaskAreaDrag> mask_drag;
  std::optional<CanvasItemDrag> canvas_item_drag;
  std::optional<InlineTitleEdit> inline_title;
  std::optional<project::Project> inline_title_before;

  // Voice-over recording: the take being recorded (at most one), the
  // microphone chosen for takes (none: the system default), the microphones
  // as last listed (none until first listed), the recorder window's level
  // meter and its latest values (at most kMeterHistoryLength).
  std::optional<audio::MicrophoneTake> voice_over_take;
  std::optional<audio::MicrophoneInfo> chosen_microphone;
  std::optional<std::vector<audio::MicrophoneInfo>> microphones;
  std::optional<audio::LevelMeter> voice_over_meter;
  std::vector<float> meter_history;

  // The panels' states.
  TimelineState timeline;
  ExportPanelState export_panel;
  AgentPanel agent_panel;
  TranscriptionPanelState transcription;
  PhotoBrowserState photo_browser;
  MusicPanelState music_panel;
  library::NarrationJob narration;
  // The Narration tab's script (not stored in the project) and the take
  // inspector's script edit.
  std::string narration_script;
  TakeScriptBuffer take_script;
  std::optional<library::EnhanceHandle> enhance;
  // The running enhancement's voice-over id and voice (none: Clean up), its
  // latest progress, and the last failure (voice-over id, message).
  std::optional<std::string> enhancing_voice_over;
  std::optional<std::string> enhance_voice;
  std::optional<library::EnhanceProgress> enhance_progress;
  std::optional<std::pair<std::string, std::string>> enhance_error;
  MyVoiceState my_voice;
  MyVoiceRecorder my_voice_recorder;
  library::StudioVoiceJob studio_voice_job;
  std::optional<CropDialog> crop_dialog;
  // The image or video import running, if any.
  std::optional<MediaImportJob> media_import;
  std::optional<PresetDialog> preset_dialog;

  // Snapshots of the project before each undoable edit, oldest first (at
  // most kUndoLimit), and the edits undone since, newest last. Not saved.
  std::vector<project::Project> undo_history;
  std::vector<project::Project> redo_history;

  // The editor's notice line ("Saved", "Applied preset …"), shown for a
  // while after it was set; a newer one replaces it.
  std::optional<Notice> notice;

  // The share panel: the request and the details (taken together by the
  // shell), the one-shot cancel, and what the shell writes back each frame.
  std::optional<EditorShareRequest> share_request;
  std::optional<export_::VideoDetails> share_details;
  bool cancel_share = false;
  std::optional<EditorShareProgress> share_progress;
  std::optional<export_::ShareResult> share_outcome;
  // After a rename: the package's new folder, taken by the shell.
  std::optional<std::filesystem::path> renamed_package;

  // The playhead in output milliseconds, within [0, timeline end] after
  // every edit.
  double playhead_ms = 0;
  bool playing = false;
  // When the playhead last advanced while playing (the editor frame's
  // wall-clock playback); cleared by `toggle_playback`.
  std::optional<EditorClock::time_point> playback_tick_at;
  // When the project last changed; the automatic save waits after it.
  std::optional<EditorClock::time_point> last_edit_at;
  // The first edit since the last successful save: the automatic save comes
  // soon after it even while edits keep coming. None while nothing waits.
  std::optional<EditorClock::time_point> first_unsaved_edit_at;
  // Edits since the last successful save.
  bool dirty = false;
  // The package's project file as this editor last read or wrote it: a save
  // that finds it changed (another window saved the package) does not
  // overwrite it unasked.
  session::FileStamp project_file_stamp;
  // Why the project is not saved, while that lasts: a save refused because
  // another window changed the file, or one that failed (a full disk). The
  // top bar shows it beside the header; the quiet save waits
  // kAutosaveFailedRetry before it tries again.
  std::optional<std::string> save_problem;
  std::optional<EditorClock::time_point> save_failed_at;
  // A quiet save has succeeded since the last save with feedback, so the
  // package's preview picture is older than the saved project (either flag
  // means the project needs saving).
  bool preview_stale = false;
  // The size in pixels at which preview frames render (`preview_size`).
  std::uint32_t preview_width = 0;
  std::uint32_t preview_height = 1080;
  // The playhead time of the preview frame rendered last; every edit clears
  // it so that the canvas renders again.
  std::optional<double> rendered_preview_time;
  float preview_scale = 1.0f;
  bool preview_performance = false;
  // The canvas's texture, read-back ring and frame count.
  CanvasState canvas;
  bool voice_over_window_open = false;
  // The recorder window's place and the pacing of its meter.
  VoiceOverWindowState voice_over_window;
  bool sidebar_open = true;
  SidebarSection sidebar_section = SidebarSection::Agent;
  std::optional<EditorClock::time_point> meter_pushed_at;
  // The project is the recording just made (set once by the shell after
  // opening; cleared on "Keep").
  bool fresh_recording = false;
  // The top bar's "Move project to Trash" asked for the confirmation.
  bool trash_requested = false;
  // A blocking task dialog other than the export and preset dialogs is open
  // (a narration render); see `blocking_dialog_shown`.
  bool blocking_dialog_open = false;

  // The speaker and the audio player. Declared last, so that the stream
  // stops before anything it could read goes.
  audio::EditorAudio audio;

  const std::filesystem::path& package_path() const { return session.package.path; }
  bool needs_saving() const { return dirty || preview_stale; }
  // The end of the timeline: the last segment's output end, 0 without
  // segments.
  double timeline_end_ms() const { return session.segments.output_length_ms(); }
};

// The open project's first scene, the one the editor shows and edits; null
// when the project has no scene.
project::Scene* first_scene(EditorState& editor);
const project::Scene* first_scene(const EditorState& editor);

// Shows `text` in the notice line from now on, replacing any earlier notice.
void show_notice(EditorState& editor, std::string text);

// Marks the project changed now: `dirty` set, `last_edit_at` now, and
// `first_unsaved_edit_at` now unless an earlier unsaved edit set it.
void note_unsaved_edit(EditorState& editor);

// True while a dialog is open that the editor must not be left under: the
// export panel (open, exporting, or showing its result), the preset dialog,
// or another task dialog (`blocking_dialog_open`). A close request then does
// nothing.
bool blocking_dialog_shown(const EditorState& editor);

// The selection setters. Each makes `id` the selection of its kind and clears
// the selections of other kinds as listed; none of them changes
// `selected_chapter`.
//  - select_layer_item: clears mask, zoom, cut, audio clip, music clip,
//    voice-over. When `id` is not the layer item selected already, it first
//    shows the sidebar, on the general section if it showed the agent's.
//  - select_mask: clears layer item, zoom, cut, audio clip, music clip,
//    voice-over.
//  - select_music_clip: clears layer item, zoom, cut, mask, audio clip,
//    voice-over.
//  - select_voice_over: clears layer item, zoom, cut, mask, audio clip,
//    music clip.
//  - select_zoom: clears mask, layer item, cut; the audio clip, music clip
//    and voice-over stay selected.
void select_layer_item(EditorState& editor, std::string id);
void select_mask(EditorState& editor, std::string id);
void select_music_clip(EditorState& editor, std::string id);
void select_voice_over(EditorState& editor, std::string id);
void select_zoom(EditorState& editor, std::string id);

// Lets go of every selection but the chapter's (a chapter menu's rows keep
// the chapter they act on selected).
void clear_item_selection(EditorState& editor);

}  // namespace kr::app
