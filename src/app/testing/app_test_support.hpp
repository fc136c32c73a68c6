#pragma once
// Helpers of the application object's tests: an App made by `create_app`
// with scripted services (project jobs the test answers, dialogs, the update
// check), a fake window host, and real opened projects.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "render/gpu.hpp"
#include "session/package_test_support.hpp"
#include "app/shell/app.hpp"
#include "app/testing/background_work_wait.hpp"
#include "app/testing/fake_app_host.hpp"
#include "app/testing/quiet_editor.hpp"

namespace kr::app::testing {

namespace fs = std::filesystem;

// Project jobs that the test answers: each start is recorded with its reply.
struct ScriptedJobs {
  struct Started {
    fs::path path;
    JobProgress progress;
    std::optional<core::ReplySender<OpenOutcome>> reply;
  };

  core::ReplyReceiver<OpenOutcome> start(OpenJobStart start) {
    auto [reply, answer] = core::make_reply<OpenOutcome>();
    started.push_back({std::move(start.path), std::move(start.progress), std::move(reply)});
    return std::move(answer);
  }
  void answer(std::size_t index, OpenOutcome outcome) {
    ASSERT_LT(index, started.size());
    ASSERT_TRUE(started[index].reply);
    std::move(*started[index].reply).send(std::move(outcome));
    started[index].reply.reset();
  }
  // The job ends without answering.
  void drop(std::size_t index) { started.at(index).reply.reset(); }

  std::vector<Started> started;
};

// The recording of the test packages: short and small.
inline kr::test::RecordingSpec small_recording() {
  kr::test::RecordingSpec spec;
  spec.session_ms = {1000};
  spec.width = 160;
  spec.height = 90;
  spec.fps = 30;
  spec.preset = "ultrafast";
  return spec;
}

// Opens the package `package` on a GPU of its own.
inline session::EditSession open_package_session(const fs::path& package) {
  auto gpu = render::gpu_init();
  EXPECT_TRUE(gpu) << (gpu ? "" : gpu.error().text());
  auto session = session::open_package(package, *gpu);
  EXPECT_TRUE(session) << (session ? "" : session.error().chain());
  return std::move(*session);
}

// Writes a package `<name>.kestrova` in `folder` and opens it.
inline session::EditSession open_test_session(const fs::path& folder, const std::string& name) {
  return open_package_session(session::testing::write_package(folder / (name + ".kestrova"), small_recording()));
}

// An App with private per-user folders and scripted services, driven by a
// fake host. Prefs live in the folder's configuration folder.
class AppFixture {
 public:
  explicit AppFixture(std::vector<const char*> argv = {"kestrova"}, bool scripted_jobs = true)
      : argv_(std::move(argv)) {
    AppStart start{argv_};
    start.services = services(scripted_jobs);
    start.native_window = native_window;
    app = create_app(std::move(start));
  }

  // Builds a second App in the same folder (after the test changed prefs or
  // the environment).
  void recreate(std::vector<const char*> argv = {"kestrova"}) {
    argv_ = std::move(argv);
    AppStart start{argv_};
    start.services = services(true);
    start.native_window = native_window;
    app = create_app(std::move(start));
  }

  AppServices services(bool scripted_jobs) {
    AppServices services = default_app_services();
    services.open_editor = open_quiet_editor;
    services.refresh_capture_sources = [this](PickerState&) { ++capture_refreshes; };
    if (scripted_jobs) services.start_open_job = [this](OpenJobStart start) { return jobs.start(std::move(start)); };
    services.start_append_job = [this](AppendJob job) { appends.push_back(std::move(job)); };
    services.pick_project_folder = [this] { return chosen_folder; };
    services.pick_video_file = [this] { return chosen_video; };
    services.spawn_update_check = [this](core::RepaintRequest) { ++update_checks; };
    services.start_voice_services = [] {};
    // The start's sweep would take the machine's own work files; its tests
    // give it folders of their own.
    services.sweep_work_files = [] {};
    services.apply_appearance = [this](Appearance appearance) { applied.push_back(appearance); };
    services.updater = updater;
    return services;
  }

  // One frame.
  void frame(FrameInput input = {}) { app->update(input, host); }
  void frame_with_close() {
    FrameInput input;
    input.close_requested = true;
    frame(std::move(input));
  }

  // Opens a real package through a scripted job answer and lands in the
  // editor; returns the editor.
  EditorState& open_in_editor(const std::string& name) {
    app->pending_open = folder / (name + ".kestrova");
    frame();
    jobs.answer(jobs.started.size() - 1, open_test_session(folder.path(), name));
    frame();
    EXPECT_NE(app->editor(), nullptr);
    return *app->editor();
  }

  std::string_view screen() const { return screen_name(app->screen); }

  session::testing::SessionFolder folder;
  kr::test::ScopedEnv no_start_new{"KR_START_NEW", std::nullopt};
  kr::test::ScopedEnv no_permissions{"KR_SHOW_PERMISSIONS", std::nullopt};
  kr::test::ScopedEnv no_fake_version{"KR_FAKE_VERSION", std::nullopt};
  FakeAppHost host;
  ScriptedJobs jobs;
  std::vector<AppendJob> appends;
  std::optional<fs::path> chosen_folder;
  std::optional<fs::path> chosen_video;
  int update_checks = 0;
  int capture_refreshes = 0;
  std::vector<Appearance> applied;
  std::shared_ptr<update::Updater> updater = std::make_shared<update::Updater>();
  std::optional<NativeWindow> native_window;
  std::unique_ptr<App> app;

 private:
  std::vector<const char*> argv_;
};

}  // namespace kr::app::testing
