#pragma once
// The application object: the preferences, the current screen, the overlay
// and permission windows, the running jobs and the flags the frame update
// keeps between frames. The window host makes it once with `create_app` and
// then calls `App::update` once per frame and `App::on_exit` when the main
// window closes (see app/host/app_host.hpp for how a host drives it).
//
// The App knows nothing of the window toolkit. What draws (the screens, the
// dialogs, the tray, the drop prompt) and what later parts of the program
// add to a frame reach it through `FrameHooks`, one function per step of the
// frame; what it asks of the rest of the program (opening jobs, the editor's
// save, the update check, the dialogs of the desktop) through
// `AppServices`, whose defaults are the program's own and which tests
// replace.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/jobs.hpp"
#include "update/update_state.hpp"
#include "app/host/app_host.hpp"
#include "app/jobs/append_project.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_progress.hpp"
#include "app/services/prefs.hpp"
#include "app/jobs/recorded_takes.hpp"
#include "app/permissions/permissions.hpp"
#include "core/repaint.hpp"
#include "app/shell/screen.hpp"

namespace kr::recording {
enum class PermissionKind : std::uint8_t;  // recording/window_services.hpp
}

namespace kr::app {

struct App;

// The answer of a project job, as the frame that received it holds it: the
// path that was opened or appended, and the job's answer.
struct LoadOutcome {
  std::filesystem::path source;
  OpenOutcome answer;
};

// One frame in progress: what the host said, its services, and the values
// the steps of the frame hand each other.
struct Frame {
  const FrameInput& input;
  AppHost& host;
  // The frame's open request: starts as the App's `pending_open`; every
  // source of an open writes it (a later write replaces an earlier one); at
  // the end of the frame a path here starts the open job.
  std::optional<std::filesystem::path> open_request;
  // The screens' answers of this frame.
  PickerAction picker_action;
  HudOutcome hud_outcome;
  NewProjectAnswer new_project_answer;
  // Set by the loading screen when the job answered.
  std::optional<LoadOutcome> load_outcome;
  // The editor is to be left for the start picker at the frame's
  // leaving step (the user left the project, or closed the window).
  bool leave_editor = false;
  // The new-project screen's way back, carried out at the same step.
  bool back_to_picker = false;
};

// What the loading screen shows in a frame: the progress card while the job
// reports progress, else a spinner with "Opening <stem>".
struct LoadingView {
  bool show_card = false;
  double fraction = 0;  // min(1, done / total) while the card shows
  std::uint64_t done = 0;   // the job's progress in its own unit
  std::uint64_t total = 0;
  bool cancelled = false;
  std::filesystem::path source;
  double started_seconds = 0;
  bool loom = false;          // the source is a Loom share link
  bool adding = false;        // an append job
  bool adding_video = false;  // an append of a video file
  bool video_like = false;    // adding, loom, or a video file
  std::string spinner_text;   // "Opening <stem>"
};

// The steps of a frame that other parts of the program fill in; each may be
// empty (the step is then skipped). They run in the order of the frame
// update (see `App::update`).
struct FrameHooks {
  using Step = std::function<void(App&, Frame&)>;

  Step share_jobs;          // start and poll share-link jobs
  Step sync_theme;          // follow the system's light or dark mode
  Step permissions_window;  // draw the permissions window
  Step tray;                // create, poll and apply the tray
  Step files;               // dropped and hovered files (may write the open request or start an append)

  // The screens. They draw and answer; they never replace the screen
  // themselves (the frame carries their answer out). The picker returns its action, the recording controls
  // their outcome, the editor true when the user wants to leave the project,
  // the loading screen true when "Cancel" was clicked, the new-project
  // screen its answer.
  std::function<PickerAction(App&, Frame&, PickerState&)> draw_picker;
  std::function<HudOutcome(App&, Frame&, RecorderScreen&)> draw_recording;
  std::function<bool(App&, Frame&, EditorState&)> draw_editor;
  std::function<bool(App&, Frame&, const LoadingView&)> draw_loading;
  std::function<NewProjectAnswer(App&, Frame&)> draw_new_project;

  Step recording_dialogs;  // "Keep this recording?" and "Move to Trash?"
  Step refused_save;       // "Keep your changes?" (app/screens/refused_save.hpp)
  // The start picker's "Move to Trash" of a recent project.
  std::function<void(App&, Frame&, const std::filesystem::path&)> trash_recent_project;
  Step capture_overlays;  // the area and window selection overlays
  // The error dialog for `App::error_message`; true when it was dismissed.
  std::function<bool(App&, Frame&, const std::string&)> draw_error_dialog;
  Step window_shape;  // fit the native window's shape to what is drawn
};

// The start of a project job, as the App hands it to `AppServices`.
struct OpenJobStart {
  std::filesystem::path path;
  JobProgress progress;
  core::RepaintRequest repaint;
};

// What the App asks of the rest of the program. `default_app_services()`
// gives the program's own; tests replace members.
struct AppServices {
  // Lists the displays and starts the capture-device probe of a picker.
  std::function<void(PickerState&)> refresh_capture_sources;
  // The recording screen for a request (its countdown starts now).
  std::function<RecorderScreen(const RecordRequest&)> prepare_recording;
  // The editor for an opened project.
  std::function<EditorStatePtr(session::EditSession)> open_editor;
  // The editor's full save (project files, then the package preview);
  // reports in the editor's notice line.
  std::function<void(EditorState&)> save_editor;
  // Starts the "open-project" job and hands back the receiving end of its
  // answer.
  std::function<core::ReplyReceiver<OpenOutcome>(OpenJobStart)> start_open_job;
  // Starts the "append-to-project" job on a thread of its own.
  std::function<void(AppendJob)> start_append_job;
  // The desktop's dialogs; nullopt when cancelled, the reason when none can
  // be shown. Both block.
  std::function<Result<std::optional<std::filesystem::path>>()> pick_project_folder;
  std::function<Result<std::optional<std::filesystem::path>>()> pick_video_file;
  // Starts an update check in the background.
  std::function<void(core::RepaintRequest)> spawn_update_check;
  // Applies the appearance to the toolkit (fonts and theme are the host's).
  std::function<void(Appearance)> apply_appearance;
  // Starts the once-per-process voice services (the cloned voice's status,
  // the saved cloud-voice list and its refresh).
  std::function<void()> start_voice_services;
  // Starts the once-per-process sweep of the work files that killed jobs
  // left behind (app/services/work_files.hpp).
  std::function<void()> sweep_work_files;
  // The permission states the environment asks the permissions window to
  // show (KR_SHOW_PERMISSIONS "denied"), else nothing.
  std::function<std::optional<PermissionStates>()> permission_override;
  // Opens the system's privacy settings for a permission; errors are
  // ignored.
  std::function<void(recording::PermissionKind)> open_privacy_settings;
  // Starts the program anew as a process of its own (the permissions
  // window's "Quit and reopen"); false when it could not start.
  std::function<bool()> relaunch;
  // Makes the takes that never became projects (cut short by a crash or
  // kill, or left complete in the recordings folder) projects, giving a
  // notice for each (run once, as the App starts; app/jobs/recorded_takes.hpp).
  std::function<RecordedTakes()> recover_recordings;
  // The process's updater, whose quit flag the frame update reads.
  std::shared_ptr<update::Updater> updater;
};

AppServices default_app_services();

// The question after a recording whether it stays.
enum class KeepRecordingPrompt : std::uint8_t { None, Requested };

// The window-mode sizes, in points.
inline constexpr float kPickerWidth = 1200;
inline constexpr float kPickerHeight = 82;
inline constexpr float kShapedPickerMinHeight = 600;
inline constexpr PointSize kRecordingControlsSize{520, 110};
inline constexpr PointSize kFullWindowMax{1440, 900};
inline constexpr PointSize kUnknownMonitorSize{1920, 1080};

struct App {
  Prefs prefs;
  // The capture-target overlays asked for by the start picker, with the
  // request a chosen target completes (the overlays' own step shows them).
  std::optional<RecordRequest> area_select;
  std::optional<RecordRequest> window_select;
  std::optional<PermissionsWindow> permissions_window;
  Screen screen{PickerScreen{}};
  std::optional<std::string> error_message;
  std::optional<std::filesystem::path> pending_open;
  // The package made from the recording that just finished; taken when the
  // next project job answers.
  std::optional<std::filesystem::path> fresh_recording;
  // A take deleted from the recording screen, while it is still being
  // stopped: the next recording screen takes it over and starts its take once
  // it has stopped. Dropping the App waits for it.
  std::optional<StoppingTake> last_take;
  // The native window when it can be shaped; none otherwise.
  std::optional<NativeWindow> window_shape;
  // The append job leaves the text of a failed append here.
  std::shared_ptr<AppendNotice> append_notice = std::make_shared<AppendNotice>();
  float picker_height = kPickerHeight;
  bool picker_sized = false;
  bool full_window = false;
  bool tray_initialised = false;
  bool loading_is_append = false;
  bool start_new_checked = false;
  bool quitting = false;
  KeepRecordingPrompt keep_recording_prompt = KeepRecordingPrompt::None;
  // Leaving an editor whose save another window's changes refused asks
  // first (app/screens/refused_save.hpp).
  bool refused_save_prompt = false;
  int repaint_countdown = 0;

  AppServices services;
  FrameHooks hooks;

  // One frame: runs the steps of the frame in their order, draws one screen
  // through the hooks and carries out what it asked for.
  void update(const FrameInput& input, AppHost& host);

  // The exit hook: saves the open project when it needs saving
  // (`save_on_exit`, app/screens/save_on_exit.hpp).
  void on_exit();

  // The screen's state when it is that screen, else null.
  PickerState* picker();
  EditorState* editor();
  LoadingScreen* loading();
};

// What the host gives the application's creator.
struct AppStart {
  // The command line, the program's name first.
  std::span<const char* const> argv;
  // The native window when the X server can shape it (see `NativeWindow`).
  std::optional<NativeWindow> native_window;
  AppServices services = default_app_services();
  FrameHooks hooks;
  // Asks the host for a frame from any thread (the update check started at
  // creation holds it).
  core::RepaintRequest repaint;
};

// Builds the App: runs the once-per-process services, reads the
// preferences, applies the appearance, starts the daily update check when it
// is due (saving the new check time), makes a fresh start picker, prepares
// the permissions window when KR_SHOW_PERMISSIONS is present (any value) and
// takes the first command-line argument as the first open request when the
// shell can open it.
std::unique_ptr<App> create_app(AppStart start);

// Window modes and screen changes, for the frame's steps and the hooks.

// The start picker's window size for a picker height: 1200 wide; with a
// shaped native window at least 600 high.
PointSize picker_window_size(const App& app, float picker_height);
// Resizes the main window and places it as the compact bar: centred, its
// bottom 96 points above the monitor's bottom.
void set_inner_size(Frame& frame, PointSize size);
// Switches between the compact bar and the full window (nothing when the
// mode is already the one asked for).
void set_window_mode(App& app, Frame& frame, bool full);
// Replaces the current screen. A loading screen that is replaced has its
// job's cancel flag set (the job's answer then goes to nobody); a recording
// screen whose last take is still being stopped leaves it in `last_take`,
// and one whose take is still being started cancels it into `last_take`.
// Screens change only through this or `go_to_picker`.
void replace_screen(App& app, Screen next);
// Sizes the window for the recording controls and makes the recording
// screen for `request` (`AppServices::prepare_recording`), which takes over
// `last_take` while it is still being stopped.
void start_recording(App& app, Frame& frame, const RecordRequest& request);
// When the screen is the editor, its project needs saving (unsaved edits, or
// a save that still owes its preview) and its package folder can still be
// reached, runs the editor's full save. Otherwise nothing is written (in
// particular no folder is created for a package that was deleted). Run on
// exit and by the steps that leave the editor or start a job on its project
// (going to the start picker, opening another project, appending).
void save_open_project_if_needed(App& app);
// Leaves the current screen for a fresh start picker: saves the editor's
// project first when it needs saving and its folder still exists, then
// returns the window to the compact bar.
void go_to_picker(App& app, Frame& frame);
// Writes the frame's open request, unless a recording is in progress
// (replacing the recording screen would drop the recording; logged).
// `source` names the requester in the log line.
void request_open(App& app, Frame& frame, std::filesystem::path path, std::string_view source);
// What follows a dialog of `AppServices`: a picked path is requested
// (`request_open`), a dialog that could not be shown (no dialog program on
// this desktop) tells why in the error dialog, a cancel changes nothing.
void open_picked(App& app, Frame& frame, const Result<std::optional<std::filesystem::path>>& picked,
                 std::string_view source);

// "Quit and reopen" (the permissions window's button): starts the program
// anew (`AppServices::relaunch`), then ends this one the usual way
// (`quitting`, the window's close), so that the exit save runs and the
// recording workers stop.
void quit_and_reopen(App& app, Frame& frame);

}  // namespace kr::app
