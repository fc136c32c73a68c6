// One frame of the application: the steps in their order (App::update), and
// the exit hook. The steps themselves live beside the App (loading, the
// new-project screen, saving on exit, the hooks); this file only runs them.

#include "app/shell/app.hpp"

#include <cmath>
#include <utility>

#include "core/log.hpp"
#include "app/screens/loading.hpp"
#include "app/permissions/permissions.hpp"
#include "app/recorder/hud_frame.hpp"
#include "app/screens/refused_save.hpp"
#include "app/screens/save_on_exit.hpp"
#include "app/screens/screen_new_project.hpp"
#include "app/editor/editor_state.hpp"
#include "app/frame/editor_frame.hpp"
#include "app/timeline/insert_commands.hpp"
#include "app/services/file_pickers.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::app"); }

// The permission states are read again at most this often while the
// permissions window shows (seconds).
constexpr double kPermissionsPollSeconds = 0.7;

template <class T>
T* screen_as(Screen& screen) {
  return std::get_if<T>(&screen);
}

template <class F, class... Args>
void run_step(const F& step, Args&&... args) {
  if (step) step(std::forward<Args>(args)...);
}

// Leaving the project from the editor: a recording just made asks whether it
// stays, any other project is left at the frame's leaving step.
void leave_project(App& app, Frame& frame, const EditorState& editor) {
  if (refused_save_pending(editor)) {
    if (!app.refused_save_prompt)
      log()->info("asked whether to keep the changes that another window's save refused");
    app.refused_save_prompt = true;
  } else if (editor.fresh_recording) {
    app.keep_recording_prompt = KeepRecordingPrompt::Requested;
  } else {
    frame.leave_editor = true;
  }
}

void place_permissions_window(PermissionsWindow& window, const FrameInput& input) {
  window.placed = true;
  if (input.monitor_size) {
    const float w = input.monitor_size->width;
    const float h = input.monitor_size->height;
    window.position = PointPos{std::max(0.0f, (w - 480) / 2), std::max(0.0f, (h - 500) / 2 - 40)};
  } else {
    window.position = PointPos{720, 250};
  }
}

void serve_permissions_window(App& app, Frame& frame) {
  if (!app.permissions_window) return;
  PermissionsWindow& window = *app.permissions_window;
  const double now = frame.host.time_seconds();
  if (now - window.last_poll_seconds > kPermissionsPollSeconds) {
    reread_permissions(window, app.services.permission_override);
    window.last_poll_seconds = now;
  }
  if (!window.placed) place_permissions_window(window, frame.input);
  run_step(app.hooks.permissions_window, app, frame);
  if (app.permissions_window && app.permissions_window->closed) {
    app.permissions_window.reset();
    if (PickerState* picker = app.picker()) run_step(app.services.refresh_capture_sources, *picker);
  }
}

// Step 10 for the picker: draw it, then follow the height it wants.
void draw_picker(App& app, Frame& frame, PickerState& picker) {
  if (app.hooks.draw_picker) frame.picker_action = app.hooks.draw_picker(app, frame, picker);
  const float wanted = picker.desired_height;
  if (std::fabs(wanted - app.picker_height) <= 0.5f) return;
  const PointSize before = picker_window_size(app, app.picker_height);
  app.picker_height = wanted;
  const PointSize after = picker_window_size(app, wanted);
  if (std::fabs(after.width - before.width) > 0.5f || std::fabs(after.height - before.height) > 0.5f) {
    set_inner_size(frame, after);
  }
}

void draw_editor(App& app, Frame& frame, EditorState& editor) {
  poll_media_import(editor);
  if (app.hooks.draw_editor && app.hooks.draw_editor(app, frame, editor)) leave_project(app, frame, editor);
  // Whatever changed the project in this frame (a job's result, a panel),
  // the frame that saves it comes without another input.
  if (const auto save = quiet_save_repaint(editor, EditorClock::now())) frame.host.request_repaint_after(*save);
  if (editor.renamed_package) {
    const fs::path renamed = *std::exchange(editor.renamed_package, std::nullopt);
    drop_unreadable_recent_projects(app.prefs);
    note_recent_project(app.prefs, renamed);
  }
}

// Returns whether the picker was drawn this frame.
bool draw_screen(App& app, Frame& frame) {
  if (auto* picker = screen_as<PickerScreen>(app.screen)) {
    draw_picker(app, frame, picker->state);
    return true;
  }
  if (auto* recording = screen_as<RecordingScreen>(app.screen)) {
    if (app.hooks.draw_recording) frame.hud_outcome = app.hooks.draw_recording(app, frame, recording->state);
  } else if (auto* editor = screen_as<EditorScreen>(app.screen)) {
    draw_editor(app, frame, *editor->state);
  } else if (screen_as<LoadingScreen>(app.screen)) {
    draw_loading_screen(app, frame);
  } else if (screen_as<NewProjectScreen>(app.screen)) {
    if (app.hooks.draw_new_project) frame.new_project_answer = app.hooks.draw_new_project(app, frame);
    act_on_new_project_answer(app, frame, frame.new_project_answer);
  }
  return false;
}

// Step 12: a close request from the window system, or a request to end the
// program (the exit hook then saves the open project).
void handle_close_request(App& app, Frame& frame) {
  if (frame.input.end_requested) {
    app.quitting = true;
    frame.host.close_window();
    return;
  }
  if (!frame.input.close_requested) return;
  if (app.quitting) {
    frame.host.close_window();
    return;
  }
  if (EditorState* editor = app.editor()) {
    frame.host.cancel_close();
    if (!blocking_dialog_shown(*editor)) leave_project(app, frame, *editor);
    return;
  }
  // A recording being finished into a project is not left half moved.
  if (const auto* recording = screen_as<RecordingScreen>(app.screen); recording && recording_finishing(recording->state)) {
    log()->info("ignored a close while the recording is being finished");
    frame.host.cancel_close();
    return;
  }
  // A close while recording keeps the take: it is finished into a project,
  // which then opens, as the finish button does.
  if (auto* recording = screen_as<RecordingScreen>(app.screen);
      recording && std::holds_alternative<hud_phase::Running>(recording->state.phase)) {
    log()->info("the window was closed while recording; finishing the recording into a project");
    recording->state.finish_asked = true;
    frame.host.cancel_close();
    return;
  }
  frame.host.close_window();
}

// Step 13: what the recording screen gave. Returns whether a finished
// recording wrote the open request.
bool handle_hud_outcome(App& app, Frame& frame) {
  if (auto* open = std::get_if<hud_outcome::OpenPackage>(&frame.hud_outcome)) {
    app.fresh_recording = open->package;
    frame.open_request = open->package;
    if (open->message) app.error_message = open->message;
    return true;
  }
  if (auto* back = std::get_if<hud_outcome::BackToPicker>(&frame.hud_outcome)) {
    go_to_picker(app, frame);
    if (back->message) app.error_message = back->message;
  }
  return false;
}

void carry_out_picker_action(App& app, Frame& frame) {
  using namespace picker_action;
  struct Visitor {
    App& app;
    Frame& frame;
    void operator()(const None&) const {}
    void operator()(const OpenPath& action) const { request_open(app, frame, action.package, "recent project"); }
    void operator()(const OpenProject&) const {
      if (app.services.pick_project_folder) open_picked(app, frame, app.services.pick_project_folder(), "folder dialog");
    }
    void operator()(const NewProject&) const { enter_new_project(app, frame); }
    void operator()(const RecordNow& action) const { start_recording(app, frame, action.request); }
    void operator()(const SelectArea& action) const { app.area_select = action.request; }
    void operator()(const SelectWindow& action) const { app.window_select = action.request; }
    void operator()(const SetAppearance& action) const {
      app.prefs.appearance = action.appearance;
      save_prefs(app.prefs);
      run_step(app.services.apply_appearance, action.appearance);
    }
    void operator()(const SetCheckUpdates& action) const {
      app.prefs.check_updates = action.on;
      save_prefs(app.prefs);
    }
    void operator()(const CheckUpdatesNow&) const {
      run_step(app.services.spawn_update_check, frame.host.repaint_handle());
    }
    void operator()(const MoveToTrash& action) const {
      run_step(app.hooks.trash_recent_project, app, frame, action.package);
    }
    void operator()(const Quit&) const {
      app.quitting = true;
      frame.host.close_window();
    }
  };
  std::visit(Visitor{app, frame}, frame.picker_action);
}

}  // namespace

void App::update(const FrameInput& input, AppHost& host) {
  Frame frame{input, host};
  frame.open_request = std::exchange(pending_open, std::nullopt);
  run_step(hooks.share_jobs, *this, frame);
  run_step(hooks.sync_theme, *this, frame);
  serve_permissions_window(*this, frame);
  if (repaint_countdown > 0 && full_window) {
    --repaint_countdown;
    host.request_repaint();
  }
  run_step(hooks.tray, *this, frame);
  run_step(hooks.files, *this, frame);
  if (picker() && !picker_sized) {
    picker_sized = true;
    set_inner_size(frame, picker_window_size(*this, picker_height));
  }
  const bool picker_drawn = draw_screen(*this, frame);
  if (services.updater && services.updater->take_quit_requested()) {
    quitting = true;
    host.close_window();
  }
  handle_close_request(*this, frame);
  const bool recording_finished = handle_hud_outcome(*this, frame);
  run_step(hooks.recording_dialogs, *this, frame);
  run_step(hooks.refused_save, *this, frame);
  if (frame.leave_editor || frame.back_to_picker) go_to_picker(*this, frame);
  if (picker_drawn && std::holds_alternative<picker_action::None>(frame.picker_action)) check_start_new(*this, frame);
  carry_out_picker_action(*this, frame);
  run_step(hooks.capture_overlays, *this, frame);
  if (frame.load_outcome) finish_loading(*this, frame, std::move(*frame.load_outcome));
  if (frame.open_request) {
    if (std::holds_alternative<RecordingScreen>(screen) && !recording_finished) {
      log()->info("ignored a request to open {} during a recording", core::path_display(*frame.open_request));
    } else {
      start_open_job(*this, frame, *frame.open_request);
    }
  }
  if (error_message && hooks.draw_error_dialog && hooks.draw_error_dialog(*this, frame, *error_message)) {
    error_message.reset();
  }
  run_step(hooks.window_shape, *this, frame);
}

void App::on_exit() { save_on_exit(*this); }

}  // namespace kr::app
