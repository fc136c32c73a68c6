#include "app/screens/save_on_exit.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "session/package_preview.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using testing::AppFixture;

void wait_for_previews(const fs::path& package) {
  while (session::preview_in_progress(package)) std::this_thread::sleep_for(20ms);
}

TEST(SaveOnExit, NothingOnThePickerOrDuringARecording) {
  AppFixture f;
  int saves = 0;
  f.app->services.save_editor = [&](EditorState&) { ++saves; };
  f.frame();
  f.app->on_exit();
  f.app->hooks.draw_picker = [](App&, Frame&, PickerState&) -> PickerAction { return picker_action::RecordNow{}; };
  f.frame();
  ASSERT_EQ(f.screen(), "recording");
  f.app->on_exit();
  EXPECT_EQ(saves, 0);
}

TEST(SaveOnExit, ADeletedPackageFolderIsNeitherWrittenNorMadeAgain) {
  AppFixture f;
  EditorState& editor = f.open_in_editor("Deleted");
  editor.dirty = true;
  const fs::path package = editor.package_path();
  wait_for_previews(package);
  fs::remove_all(package);
  f.app->on_exit();
  EXPECT_FALSE(fs::exists(package));
  EXPECT_TRUE(editor.dirty);
  EXPECT_FALSE(editor.notice);
}

TEST(SaveOnExit, AStalePreviewAloneGetsOneFullSave) {
  AppFixture f;
  EditorState& editor = f.open_in_editor("Stale");
  const fs::path project_file = editor.package_path() / "project.json";
  fs::remove(project_file);
  editor.preview_stale = true;
  f.app->on_exit();
  EXPECT_TRUE(fs::exists(project_file));
  EXPECT_FALSE(editor.preview_stale);
  EXPECT_FALSE(editor.dirty);
  ASSERT_TRUE(editor.notice);
  EXPECT_EQ(editor.notice->text, "Saved");
  wait_for_previews(editor.package_path());
  EXPECT_TRUE(fs::exists(editor.package_path() / "QuickLook" / "Preview.png"));
}

TEST(SaveOnExit, NothingToSaveWritesNothing) {
  AppFixture f;
  EditorState& editor = f.open_in_editor("Clean");
  const fs::path project_file = editor.package_path() / "project.json";
  fs::remove(project_file);
  f.app->on_exit();
  EXPECT_FALSE(fs::exists(project_file));
  EXPECT_FALSE(editor.notice);
}

}  // namespace
}  // namespace kr::app
