#pragma once
// An application object with a real project open in its editor, for the
// tests of the shell's frame steps and of the editor: a package on disk
// around a short generated recording, opened with the test GPU by
// `open_quiet_editor`, per-user folders private to the test. The services that would start
// jobs or save are replaced by recorders. Unlike `AppFixture` it skips
// `create_app`, so the App starts straight on the editor.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "render/testing/test_gpu.hpp"
#include "session/edit_session.hpp"
#include "session/package_test_support.hpp"
#include "app/shell/app.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_state.hpp"
#include "app/testing/fake_app_host.hpp"
#include "app/testing/quiet_editor.hpp"

namespace kr::app::testing {

namespace fs = std::filesystem;

class EditorApp {
 public:
  // Writes the package `name` (in the test's folder) and opens it in the
  // editor; the project's name is "Test".
  explicit EditorApp(std::string name = "Trip.kestrova") {
    app.services.open_editor = open_quiet_editor;
    app.services.save_editor = [this](EditorState& editor) {
      ++saves;
      editor.dirty = false;
      editor.preview_stale = false;
    };
    app.services.start_append_job = [this](AppendJob job) {
      appends.push_back(job.added_path);
      open_replies.push_back(std::move(job.reply));
    };
    app.services.start_open_job = [this](OpenJobStart start) {
      opens.push_back(start.path);
      auto [reply, answer] = core::make_reply<OpenOutcome>();
      open_replies.push_back(std::move(reply));
      return std::move(answer);
    };
    package = session::testing::write_package(folder / name, small_recording());
    open_editor(package);
  }

  // Replaces the screen with an editor of `path`.
  void open_editor(const fs::path& path) {
    auto session = session::open_package(path, render::testing::test_gpu());
    ASSERT_TRUE(session.has_value()) << session.error().chain();
    app.screen = EditorScreen{open_quiet_editor(std::move(*session))};
  }

  EditorState& editor() { return *app.editor(); }

  // One frame with `input`; the host's requests of earlier frames are
  // forgotten first.
  void frame(FrameInput input = {}) {
    host.clear_requests();
    app.update(input, host);
  }

  session::testing::SessionFolder folder;
  App app;
  FakeAppHost host;
  fs::path package;
  int saves = 0;
  std::vector<fs::path> appends;  // what append jobs were started for
  std::vector<fs::path> opens;    // what open jobs were started for
  // The jobs' answers, kept unsent so that the loading screen waits.
  std::vector<core::ReplySender<OpenOutcome>> open_replies;
};

}  // namespace kr::app::testing
