#pragma once
// The states of the screens that the application shell routes between, as
// far as the shell reads and writes them: the start picker's, the recording
// screen's and the editor's. Each screen's own code keeps the rest of its
// fields here too; the shell only touches the members named below, and a
// fresh state (default-constructed) is what the shell makes when it shows the
// screen anew.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "export/export_records.hpp"
#include "project/config/values.hpp"
#include "recording/metadata_writer.hpp"
#include "session/edit_session.hpp"
#include "app/app_host.hpp"
#include "app/export_panel_state.hpp"
#include "app/prefs.hpp"
#include "app/preset_dialog_state.hpp"

namespace kr::app {

// A one-line message with the instant it was set (a notice fades after a
// while, so it carries its age).
struct Notice {
  std::string text;
  std::chrono::steady_clock::time_point at;
};

// A capture target chosen in a capture-target overlay: an area of a display
// (`id` the display number in decimal) or a window (`id` the window id in
// decimal), with its rectangle in desktop points.
struct CaptureTarget {
  enum class Kind : std::uint8_t { Area, Window };
  Kind kind = Kind::Area;
  std::string id;
  project::Rect bounds;
  friend bool operator==(const CaptureTarget&, const CaptureTarget&) = default;
};

// What the start picker hands a recording: the capture target and the
// devices chosen (filled in by the picker's own code).
struct RecordRequest {
  // Set by the capture-target overlays; none when the picker's own choice
  // names the target.
  std::optional<CaptureTarget> target;
  friend bool operator==(const RecordRequest&, const RecordRequest&) = default;
};

// A loaded package preview: the toolkit's texture id and the picture's size
// in pixels.
struct ThumbnailTexture {
  void* texture = nullptr;
  int width = 0;
  int height = 0;
};

// The recent-project thumbnails the start picker keeps (loaded textures,
// previews being rendered). The shell only drops it, after a project left
// the list, so that it is built again. Paths compare component by
// component.
struct ProjectThumbnails {
  std::map<std::filesystem::path, ThumbnailTexture> textures;
  std::vector<std::filesystem::path> refreshing;
};

// The start picker's state.
struct PickerState {
  // The window height in points the picker wants.
  float desired_height = 82;
  // Where the bar and the recent-projects panel were drawn last (empty until
  // drawn).
  std::optional<PointRect> bar_rect;
  std::optional<PointRect> panel_rect;
  // The message shown above the bar ("Import of “x” cancelled").
  std::optional<Notice> notice;
  std::optional<ProjectThumbnails> thumbnails;
  // How often the capture sources were refreshed (listing the displays and
  // starting the device probe).
  int capture_refreshes = 0;
};

// The recording screen's state, made from a `RecordRequest` when a
// recording is prepared; the countdown, the recorder and the controls live
// here.
// The sessions of a recording that the recorder has started, on the
// recorder's process clock (recording/recording_config.hpp): the finished
// ones, oldest first, and when one runs, the instant it began.
struct RecordingSessions {
  std::vector<recording::SessionRecord> finished;
  std::optional<double> running_start_ms;
};

struct RecorderScreen {
  RecordRequest request;
  // Where the recording controls were drawn last.
  std::optional<PointRect> controls_rect;
  // None until the recorder has started the recording (during the
  // countdown); the recording screen keeps it current. The tray's tooltip
  // shows the recorded time from it.
  std::optional<RecordingSessions> sessions;
};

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

// The editor's state: the open project and what the shell reads of it.
struct EditorState {
  explicit EditorState(session::EditSession opened) : session(std::move(opened)) {}

  session::EditSession session;
  // Edits since the last successful save.
  bool dirty = false;
  // A save without a fresh package preview has succeeded since the last full
  // save (either flag means the project needs saving).
  bool preview_stale = false;
  // The project is the recording just made (set once by the shell after
  // opening; cleared on "Keep").
  bool fresh_recording = false;
  // The top bar's "Move project to Trash" asked for the confirmation.
  bool trash_requested = false;
  // After a rename: the package's new folder, taken by the shell.
  std::optional<std::filesystem::path> renamed_package;
  // The project's length in milliseconds.
  double length_ms = 0;
  // The editor's notice line ("Saved"), also its toast ("Applied preset …").
  std::optional<Notice> notice;
  // Snapshots of the project before each edit, oldest first (at most
  // kUndoLimit, app/editor_edit.hpp), and the edits undone since.
  std::vector<project::Project> undo_history;
  std::vector<project::Project> redo_history;
  // The preset dialog while it is open.
  std::optional<PresetDialog> preset_dialog;
  // One of the editor's blocking task dialogs is open (export, narration
  // render); a close request then does nothing.
  bool blocking_dialog_open = false;
  MyVoiceForm my_voice;
  // The share panel: the request and the details (taken together by the
  // shell), the one-shot cancel, and what the shell writes back each frame.
  std::optional<EditorShareRequest> share_request;
  std::optional<export_::VideoDetails> share_details;
  bool cancel_share = false;
  std::optional<EditorShareProgress> share_progress;
  std::optional<export_::ShareResult> share_outcome;
  // The export panel (app/export_panel_state.hpp).
  ExportPanelState export_panel;

  const std::filesystem::path& package_path() const { return session.package.path; }
  bool needs_saving() const { return dirty || preview_stale; }
};

}  // namespace kr::app
