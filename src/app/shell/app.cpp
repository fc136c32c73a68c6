#include "app/shell/app.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/log.hpp"
#include "app/editor/editor_state.hpp"
#include "app/recorder/prepare.hpp"
#include "app/services/update_schedule.hpp"
#include "app/services/command_line.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::app"); }

// The start picker's notice of the takes made projects at the start, one
// sentence after the other, offering to open the last project made; none
// when nothing was done.
std::optional<Notice> recovery_notice(const RecordedTakes& takes) {
  if (takes.notices.empty()) return std::nullopt;
  std::string text;
  for (const std::string& notice : takes.notices) text += (text.empty() ? "" : " ") + notice;
  Notice notice{std::move(text), std::chrono::steady_clock::now()};
  if (!takes.packages.empty()) notice.open = takes.packages.back();
  return notice;
}

}  // namespace

PickerState* App::picker() {
  auto* picker = std::get_if<PickerScreen>(&screen);
  return picker ? &picker->state : nullptr;
}

EditorState* App::editor() {
  auto* editor = std::get_if<EditorScreen>(&screen);
  return editor ? editor->state.get() : nullptr;
}

LoadingScreen* App::loading() { return std::get_if<LoadingScreen>(&screen); }


PointSize picker_window_size(const App& app, float picker_height) {
  const float height = app.window_shape ? std::max(kShapedPickerMinHeight, picker_height) : picker_height;
  return {kPickerWidth, height};
}

void set_inner_size(Frame& frame, PointSize size) {
  frame.host.send(window_command::InnerSize{size});
  if (!frame.input.monitor_size) return;
  const PointSize monitor = *frame.input.monitor_size;
  frame.host.send(window_command::OuterPosition{
      {std::max(0.0f, (monitor.width - size.width) / 2), std::max(0.0f, monitor.height - size.height - 96)}});
}

void set_window_mode(App& app, Frame& frame, bool full) {
  if (app.full_window == full) return;
  app.full_window = full;
  AppHost& host = frame.host;
  if (!full) {
    host.send(window_command::Decorations{false});
    host.send(window_command::Resizable{false});
    host.send(window_command::Level{WindowLevel::AlwaysOnTop});
    host.send(window_command::Title{"Kestrova"});
    set_inner_size(frame, picker_window_size(app, app.picker_height));
    return;
  }
  host.send(window_command::Decorations{true});
  host.send(window_command::Level{WindowLevel::Normal});
  host.send(window_command::Resizable{true});
  const PointSize monitor = frame.input.monitor_size.value_or(kUnknownMonitorSize);
  const PointSize size{std::min(monitor.width - 40, kFullWindowMax.width),
                       std::min(monitor.height - 80, kFullWindowMax.height)};
  host.send(window_command::InnerSize{size});
  host.send(window_command::OuterPosition{
      {std::max(0.0f, (monitor.width - size.width) / 2), std::max(0.0f, (monitor.height - size.height) / 2 - 10)}});
  host.send(window_command::Focus{});
  app.repaint_countdown = 3;
}

void start_recording(App& app, Frame& frame, const RecordRequest& request) {
  set_inner_size(frame, kRecordingControlsSize);
  const auto prepare = [&app](const RecordRequest& asked) {
    return app.services.prepare_recording ? app.services.prepare_recording(asked) : RecorderScreen{.request = asked};
  };
  std::optional<StoppingTake> last = std::exchange(app.last_take, std::nullopt);
  if (last && last->poll()) last.reset();
  RecorderScreen state = last ? prepare_after_stopping_take(request, std::move(*last), prepare) : prepare(request);
  replace_screen(app, RecordingScreen{std::move(state)});
}

void replace_screen(App& app, Screen next) {
  if (LoadingScreen* loading = app.loading()) loading->progress.cancel.cancel();
  if (auto* recording = std::get_if<RecordingScreen>(&app.screen)) {
    RecorderScreen& state = recording->state;
    // A take still being started is cancelled in the background, as the
    // recording screen does when it leaves.
    if (state.starting && !state.stopping) state.stopping.emplace(std::move(*state.starting).cancel());
    state.starting.reset();
    if (state.stopping) app.last_take = std::exchange(state.stopping, std::nullopt);
  }
  app.screen = std::move(next);
}

void save_open_project_if_needed(App& app) {
  EditorState* editor = app.editor();
  if (editor == nullptr || !editor->needs_saving()) return;
  // A package folder moved or deleted while it was open is not written (a
  // save would make a new folder holding only the project files).
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::status(editor->package_path(), error))) return;
  if (app.services.save_editor) app.services.save_editor(*editor);
}

void go_to_picker(App& app, Frame& frame) {
  save_open_project_if_needed(app);
  PickerState fresh;
  if (app.services.refresh_capture_sources) app.services.refresh_capture_sources(fresh);
  replace_screen(app, PickerScreen{std::move(fresh)});
  app.picker_height = kPickerHeight;
  set_window_mode(app, frame, false);
  set_inner_size(frame, {kPickerWidth, app.window_shape ? kShapedPickerMinHeight : kPickerHeight});
}

void request_open(App& app, Frame& frame, fs::path path, std::string_view source) {
  if (std::holds_alternative<RecordingScreen>(app.screen)) {
    log()->info("ignored a request from the {} to open {} during a recording", source, core::path_display(path));
    return;
  }
  frame.open_request = std::move(path);
}

void open_picked(App& app, Frame& frame, const Result<std::optional<fs::path>>& picked, std::string_view source) {
  if (!picked) {
    app.error_message = picked.error().text();
  } else if (*picked) {
    request_open(app, frame, **picked, source);
  }
}

std::unique_ptr<App> create_app(AppStart start) {
  auto app = std::make_unique<App>();
  app->services = std::move(start.services);
  app->hooks = std::move(start.hooks);
  static bool voice_services_started = false;
  if (!std::exchange(voice_services_started, true) && app->services.start_voice_services)
    app->services.start_voice_services();
  static bool work_files_swept = false;
  if (!std::exchange(work_files_swept, true) && app->services.sweep_work_files) app->services.sweep_work_files();
  app->prefs = load_prefs();
  if (app->services.apply_appearance) app->services.apply_appearance(app->prefs.appearance);
  if (claim_daily_update_check(app->prefs) && app->services.spawn_update_check)
    app->services.spawn_update_check(start.repaint);
  PickerState picker;
  if (app->services.refresh_capture_sources) app->services.refresh_capture_sources(picker);
  if (app->services.recover_recordings) {
    const RecordedTakes takes = app->services.recover_recordings();
    for (const fs::path& package : takes.packages) note_recent_project(app->prefs, package);
    picker.notice = recovery_notice(takes);
  }
  app->screen = PickerScreen{std::move(picker)};
  if (std::getenv("KR_SHOW_PERMISSIONS") != nullptr) {
    PermissionsWindow window;
    reread_permissions(window, app->services.permission_override);
    app->permissions_window = std::move(window);
  }
  app->window_shape = start.native_window;
  app->pending_open = command_line_open_path(start.argv);
  // A file given that the program cannot open says so, instead of nothing.
  if (!app->pending_open) app->error_message = command_line_refusal(start.argv);
  if (app->error_message) log()->warn("{}", *app->error_message);
  return app;
}

void quit_and_reopen(App& app, Frame& frame) {
  if (app.services.relaunch) app.services.relaunch();
  app.quitting = true;
  frame.host.close_window();
}

}  // namespace kr::app
