#include "app/screens/refused_save.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "session/package_preview.hpp"
#include "app/editor/editor_save.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/services/prefs.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

// The name in the package's project file as it is on disk.
std::string saved_name(const fs::path& package) {
  auto read = project::read_package_files(package);
  return read ? read->project.name : "(unreadable)";
}

// An editor whose project another window saved after it opened here: its
// own edit (the name "Mine") is refused, and the window is closed.
struct RefusedEditor {
  RefusedEditor() {
    shell.app.services.save_editor = [](EditorState& editor) { editor_save_project(editor, SaveForm::WithFeedback); };
    shell.app.hooks.refused_save = refused_save_step([this](App&, Frame&, std::string_view name) {
      asked.emplace_back(name);
      return std::exchange(answer, RefusedSaveAnswer{});
    });
    EditorState& editor = shell.editor();
    editor.session.package.project.name = "Mine";
    editor.dirty = true;
    auto theirs = project::read_package_files(shell.package);
    EXPECT_TRUE(theirs);
    theirs->project.name = "Theirs";
    EXPECT_TRUE(project::save_package(*theirs));
    editor_save_project(editor, SaveForm::Quiet);
    EXPECT_EQ(editor.save_problem, save_changed_elsewhere());
  }
  void close() {
    FrameInput input;
    input.close_requested = true;
    shell.frame(std::move(input));
  }

  testing::EditorApp shell;
  RefusedSaveAnswer answer;
  std::vector<std::string> asked;
};

// Closing it asks, as the editor's other leave questions do; each answer
// does what it says, and none drops the edits unasked.
TEST(RefusedSave, ClosingTheWindowAsksAndEachAnswerKeepsItsWord) {
  struct Case {
    const char* label;
    RefusedSaveAnswer answer;
    bool leaves;
    const char* on_disk;  // the project's name in its package afterwards
  };
  const Case cases[] = {
      {"save over", {RefusedSaveChoice::SaveOver}, true, "Mine"},
      {"keep a copy", {RefusedSaveChoice::KeepCopy}, true, "Theirs"},
      {"discard", {RefusedSaveChoice::Discard}, true, "Theirs"},
      {"cancel", {RefusedSaveChoice::Unanswered, true}, false, "Theirs"},
      {"escape", {RefusedSaveChoice::Unanswered, false, true}, false, "Theirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RefusedEditor f;
    f.close();
    ASSERT_TRUE(f.shell.app.editor()) << "the close waits for the answer";
    EXPECT_TRUE(f.shell.app.refused_save_prompt);
    EXPECT_EQ(f.asked, std::vector<std::string>{"Mine"});

    f.answer = c.answer;
    f.shell.frame();
    EXPECT_FALSE(f.shell.app.refused_save_prompt);
    EXPECT_EQ(!f.shell.app.editor(), c.leaves);
    EXPECT_EQ(saved_name(f.shell.package), c.on_disk);
    const fs::path copy = f.shell.package.parent_path() / "Mine (copy).kestrova";
    EXPECT_EQ(fs::exists(copy), c.answer.choice == RefusedSaveChoice::KeepCopy);
    if (c.answer.choice == RefusedSaveChoice::KeepCopy) {
      EXPECT_EQ(saved_name(copy), "Mine (copy)");
      EXPECT_TRUE(fs::exists(copy / "recording" / "metadata.json")) << "the copy holds the recording too";
      ASSERT_FALSE(f.shell.app.prefs.recent.empty());
      EXPECT_EQ(f.shell.app.prefs.recent.front(), copy);
      ASSERT_TRUE(f.shell.app.picker() && f.shell.app.picker()->notice);
      EXPECT_EQ(f.shell.app.picker()->notice->text, "Your changes are kept in “Mine (copy)”.");
    }
    if (!c.leaves) {
      // The next close asks again.
      f.close();
      EXPECT_TRUE(f.shell.app.refused_save_prompt);
    }
    // A save with feedback renders the package's preview picture meanwhile.
    while (session::preview_in_progress(f.shell.package)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Without a refused save, or with nothing left to save, leaving asks nothing.
TEST(RefusedSave, OnlyARefusedSaveWithEditsAsks) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  EXPECT_FALSE(refused_save_pending(editor));
  editor.dirty = true;
  EXPECT_FALSE(refused_save_pending(editor));
  editor.save_problem = save_changed_elsewhere();
  EXPECT_TRUE(refused_save_pending(editor));
  editor.dirty = false;
  EXPECT_FALSE(refused_save_pending(editor));
  editor.save_problem = std::string(kSaveDiskFull);
  editor.dirty = true;
  EXPECT_FALSE(refused_save_pending(editor));
}

}  // namespace
}  // namespace kr::app
