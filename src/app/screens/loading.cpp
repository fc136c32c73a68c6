#include "app/screens/loading.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/log.hpp"
#include "recording/video_probe.hpp"
#include "app/editor/editor_open.hpp"
#include "app/jobs/open_project.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::app"); }

// The progress card asks for a frame this often while it shows.
constexpr std::chrono::milliseconds kCardRepaint{100};

// The package error of a given kind anywhere in the job's error.
bool holds_project_error(const JobError& error, core::ProjectError::Kind kind) {
  const core::ProjectError* found = nullptr;
  struct Visitor {
    const core::ProjectError*& found;
    void operator()(const recording::RecordingError& e) const { found = e.project_source(); }
    void operator()(const session::SessionError& e) const { found = e.project_error(); }
    void operator()(const core::ProjectError& e) const { found = &e; }
    void operator()(const std::string&) const {}
  };
  std::visit(Visitor{found}, error.inner());
  return found != nullptr && found->kind() == kind;
}

void set_picker_notice(App& app, std::string text) {
  if (PickerState* picker = app.picker()) picker->notice = Notice{std::move(text), std::chrono::steady_clock::now()};
}

void finish_with_error(App& app, Frame& frame, const fs::path& source, const JobError& error) {
  if (app.loading()) go_to_picker(app, frame);
  if (holds_project_error(error, core::ProjectError::Kind::Cancelled)) {
    set_picker_notice(app, "Import of \u201c" + source_stem(source) + "\u201d cancelled");
    return;
  }
  if (holds_project_error(error, core::ProjectError::Kind::NotAPackage)) {
    set_picker_notice(app, "\u201c" + source_file_name(source) + "\u201d is not a Kestrova project or recording");
    return;
  }
  app.error_message = open_failure_text(source, error);
  log()->warn("{}", *app.error_message);
}

void finish_with_project(App& app, Frame& frame, const fs::path& source, session::EditSession session,
                         bool fresh) {
  const fs::path package = session.package.path;
  std::optional<std::string> open_notice = std::exchange(session.open_notice, std::nullopt);
  EditorStatePtr editor =
      app.services.open_editor ? app.services.open_editor(std::move(session)) : open_editor(std::move(session));
  editor->fresh_recording = fresh;
  if (!same_project_path(package, source)) {
    drop_unreadable_recent_projects(app.prefs);
  }
  note_recent_project(app.prefs, package);
  log()->info("opened the project {}", core::path_display(package));
  replace_screen(app, EditorScreen{std::move(editor)});
  set_window_mode(app, frame, true);
  frame.host.send(window_command::Title{""});
  std::optional<std::string> notice;
  {
    std::lock_guard lock(app.append_notice->mutex);
    notice = std::exchange(app.append_notice->text, std::nullopt);
  }
  if (notice) {
    app.error_message = "Could not add " + core::path_display(source) + " to this project:\n" + *notice;
  } else if (open_notice) {
    app.error_message = std::move(*open_notice);
  }
}

}  // namespace

void drop_unreadable_recent_projects(Prefs& prefs) {
  std::erase_if(prefs.recent, [](const fs::path& entry) {
    std::error_code error;
    return !fs::exists(fs::status(entry, error));
  });
}

std::string source_stem(const fs::path& source) { return core::path_display(source.stem()); }

std::string source_file_name(const fs::path& source) { return core::path_display(source.filename()); }

std::string open_failure_text(const fs::path& source, const JobError& error) {
  return "Could not open " + core::path_display(source) + ":\n" + error.chain();
}

void start_open_job(App& app, Frame& frame, const fs::path& path) {
  app.loading_is_append = false;
  save_open_project_if_needed(app);
  JobProgress progress;
  OpenJobStart start{path, progress, frame.host.repaint_handle()};
  auto answer = app.services.start_open_job(std::move(start));
  replace_screen(app, LoadingScreen{std::move(answer), path, std::move(progress), frame.host.time_seconds()});
  set_window_mode(app, frame, true);
  frame.host.send(window_command::Title{""});
  frame.host.request_repaint();
}

void start_append_job(App& app, Frame& frame, const fs::path& path) {
  EditorState* editor = app.editor();
  if (editor == nullptr) return;
  save_open_project_if_needed(app);
  auto [reply, answer] = core::make_reply<OpenOutcome>();
  JobProgress progress;
  AppendJob job{std::move(reply),  editor->package_path(),     path, progress, app.append_notice,
                frame.host.repaint_handle(), editor->timeline_end_ms()};
  if (app.services.start_append_job) app.services.start_append_job(std::move(job));
  app.loading_is_append = true;
  replace_screen(app, LoadingScreen{std::move(answer), path, std::move(progress), frame.host.time_seconds()});
  frame.host.request_repaint();
}

LoadingView loading_view(const App& app, const LoadingScreen& loading) {
  LoadingView view;
  const std::uint64_t done = loading.progress.progress.done();
  const std::uint64_t total = loading.progress.progress.total();
  view.done = done;
  view.total = total;
  view.source = loading.source;
  view.started_seconds = loading.started_seconds;
  view.cancelled = loading.progress.cancel.is_cancelled();
  view.show_card = done < total;
  if (view.show_card) view.fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  view.loom = loom_link_text(loading.source).has_value();
  view.adding = app.loading_is_append;
  const bool video = recording::is_video_file(loading.source);
  view.adding_video = view.adding && video;
  view.video_like = view.adding || view.loom || video;
  view.spinner_text = "Opening " + source_stem(loading.source);
  return view;
}

void draw_loading_screen(App& app, Frame& frame) {
  LoadingScreen* loading = app.loading();
  if (loading == nullptr) return;
  const LoadingView view = loading_view(app, *loading);
  const bool cancel_clicked = app.hooks.draw_loading && app.hooks.draw_loading(app, frame, view);
  loading = app.loading();
  if (loading == nullptr) return;
  if (cancel_clicked) loading->progress.cancel.cancel();
  if (view.show_card) frame.host.request_repaint_after(kCardRepaint);
  auto received = loading->answer.try_take();
  if (received.status == core::RecvStatus::Value) {
    frame.load_outcome = LoadOutcome{loading->source, std::move(*received.value)};
  } else if (received.status == core::RecvStatus::Closed) {
    frame.load_outcome =
        LoadOutcome{loading->source, OpenOutcome(tl::unexpect, JobError::message(std::string(kLoaderStopped)))};
  }
}

void finish_loading(App& app, Frame& frame, LoadOutcome outcome) {
  const std::optional<fs::path> fresh_path = std::exchange(app.fresh_recording, std::nullopt);
  if (!outcome.answer) {
    finish_with_error(app, frame, outcome.source, outcome.answer.error());
    return;
  }
  const bool fresh = fresh_path && same_project_path(*fresh_path, outcome.source);
  finish_with_project(app, frame, outcome.source, std::move(*outcome.answer), fresh);
}

}  // namespace kr::app
