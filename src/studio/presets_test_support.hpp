#pragma once
// An editor on a real package, with HOME private to the test, for the tests
// of the presets menu and the preset dialog; presets are made with the
// presets library itself.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "project/preset/preset_edit.hpp"
#include "project/preset/preset_list.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/edit_session.hpp"
#include "session/package_test_support.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_state.hpp"
#include "app/testing/quiet_editor.hpp"

namespace kr::studio::testing {

namespace fs = std::filesystem;

class PresetsEditor : public ::testing::Test {
 protected:
  PresetsEditor() {
    package = session::testing::write_package(folder / "Trip.kestrova", app::testing::small_recording());
    auto session = session::open_package(package, render::testing::test_gpu());
    EXPECT_TRUE(session.has_value());
    if (session) editor = app::testing::open_quiet_editor(std::move(*session));
  }

  // The presets folder (not created).
  fs::path presets() const { return *project::presets_dir(); }
  // Saves a preset `name` from the open project's configuration with the
  // extra key `mark` set to `value`.
  project::Preset make_preset(const std::string& name, int value = 1) {
    project::Config config = project::clone_config(editor->session.package.project.config);
    config.extra["mark"] = value;
    auto saved = project::save_preset(presets(), name, config, package);
    EXPECT_TRUE(saved.has_value());
    return saved ? saved->preset : project::Preset{};
  }
  static void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  const project::Config& config() const { return editor->session.package.project.config; }

  session::testing::SessionFolder folder;  // also points HOME at the test's folder
  fs::path package;
  app::EditorStatePtr editor;
};

}  // namespace kr::studio::testing
