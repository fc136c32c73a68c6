#include "app/screens/finished_recording.hpp"

#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/trash.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/services/trash.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

// The editor with the dialog step in its frame update; the dialogs answer
// from scripts (one answer per frame, unanswered when the script is out)
// and note the name they were shown with. The desktop's Trash is the test's
// own (inside its private data folder).
class RecordingDialogs : public ::testing::Test {
 protected:
  RecordingDialogs() { install(platform::system_trash()); }

  void install(platform::Trash& trash) {
    shell.app.hooks.recording_dialogs = recording_dialogs_step(
        [this](App&, Frame&, std::string_view name) {
          shown.push_back(std::string(kKeepRecordingTitle) + " " + std::string(name));
          return next(keep_answers);
        },
        [this](App&, Frame&, std::string_view name) {
          shown.push_back(std::string(kTrashConfirmTitle) + " " + std::string(name));
          return next(confirm_answers);
        },
        trash);
    shell.app.hooks.trash_recent_project = trash_recent_project_step(trash);
  }
  template <class T>
  static T next(std::deque<T>& script) {
    if (script.empty()) return T{};
    T answer = script.front();
    script.pop_front();
    return answer;
  }
  fs::path trashed(const fs::path& package) const {
    return shell.folder.path() / "user/data/Trash/files" / package.filename();
  }
  const std::optional<Notice>& picker_notice() { return shell.app.picker()->notice; }

  testing::EditorApp shell;
  std::deque<KeepRecordingAnswer> keep_answers;
  std::deque<TrashConfirmAnswer> confirm_answers;
  std::vector<std::string> shown;
};

TEST_F(RecordingDialogs, LeavingAFreshRecordingAsksAndCancelKeepsAsking) {
  shell.editor().fresh_recording = true;
  bool leave = true;
  shell.app.hooks.draw_editor = [&](App&, Frame&, EditorState&) { return std::exchange(leave, false); };
  shell.frame();
  EXPECT_EQ(shell.app.keep_recording_prompt, KeepRecordingPrompt::Requested);
  EXPECT_EQ(shown, std::vector<std::string>{"Keep this recording? Test"});
  // Unanswered: the question stays and shows again.
  shell.frame();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(shell.app.keep_recording_prompt, KeepRecordingPrompt::Requested);

  for (KeepRecordingAnswer answer : {KeepRecordingAnswer{KeepChoice::Unanswered, false, true},
                                     KeepRecordingAnswer{KeepChoice::Keep, true, false}}) {
    shell.app.keep_recording_prompt = KeepRecordingPrompt::Requested;
    keep_answers = {answer};
    shell.frame();
    EXPECT_EQ(shell.app.keep_recording_prompt, KeepRecordingPrompt::None);
    ASSERT_TRUE(shell.app.editor());
    EXPECT_TRUE(shell.editor().fresh_recording);
    EXPECT_EQ(shell.saves, 0);
  }

  // "Keep" saves and leaves the editor, as the leave that asked wanted: one
  // leave, not a second one.
  shell.app.keep_recording_prompt = KeepRecordingPrompt::Requested;
  keep_answers = {{KeepChoice::Keep, false, false}};
  shell.frame();
  EXPECT_GE(shell.saves, 1);
  EXPECT_TRUE(shell.app.picker());
  EXPECT_TRUE(fs::is_directory(shell.package));
}

TEST_F(RecordingDialogs, MoveToTrashFromTheQuestionShowsNoNotice) {
  shell.app.prefs.recent = {shell.package, shell.folder / "Older.kestrova"};
  shell.editor().fresh_recording = true;
  shell.editor().dirty = true;
  shell.app.keep_recording_prompt = KeepRecordingPrompt::Requested;
  keep_answers = {{KeepChoice::MoveToTrash, false, false}};
  shell.frame();
  EXPECT_EQ(shell.saves, 1);  // saved before it went
  ASSERT_TRUE(shell.app.picker());
  EXPECT_FALSE(picker_notice());
  EXPECT_FALSE(shell.app.error_message);
  EXPECT_EQ(shell.app.keep_recording_prompt, KeepRecordingPrompt::None);
  EXPECT_FALSE(fs::exists(shell.package));
  EXPECT_TRUE(fs::is_regular_file(trashed(shell.package) / "project.json"));
  EXPECT_EQ(shell.app.prefs.recent, std::vector<fs::path>{shell.folder / "Older.kestrova"});
  // The window keeps its mode: nothing asked of it.
  EXPECT_TRUE(shell.host.commands.empty());
}

TEST_F(RecordingDialogs, TheEditorsTrashButtonMovesTheProjectWithANotice) {
  shell.editor().trash_requested = true;
  confirm_answers = {{false, false, true}};  // Escape
  shell.frame();
  ASSERT_TRUE(shell.app.editor());
  EXPECT_FALSE(shell.editor().trash_requested);
  EXPECT_EQ(shown, std::vector<std::string>{"Move to Trash? Test"});

  shell.editor().trash_requested = true;
  confirm_answers = {{false, true, false}, {true, false, false}};  // Cancel, then once more and confirm
  shell.frame();
  EXPECT_FALSE(shell.editor().trash_requested);
  EXPECT_TRUE(fs::is_directory(shell.package));
  shell.editor().trash_requested = true;
  shell.frame();
  ASSERT_TRUE(shell.app.picker());
  ASSERT_TRUE(picker_notice());
  EXPECT_EQ(picker_notice()->text, "Moved \u201cTest\u201d to the Trash");
  EXPECT_FALSE(fs::exists(shell.package));
  EXPECT_TRUE(fs::is_directory(trashed(shell.package)));
}

TEST_F(RecordingDialogs, FailedMovesAreReported) {
  platform::FakeTrash refusing;
  refusing.failures_left = 1000;
  install(refusing);
  const std::string reason = "cannot move to the Trash (Device or resource busy for " + shell.package.string() + ")";

  shell.app.keep_recording_prompt = KeepRecordingPrompt::Requested;
  keep_answers = {{KeepChoice::MoveToTrash, false, false}};
  shell.frame();
  EXPECT_EQ(shell.app.error_message, "Could not move the recording to the Trash: " + reason);
  EXPECT_EQ(refusing.requests.size(), static_cast<std::size_t>(kTrashAttempts));

  shell.open_editor(shell.package);
  shell.app.error_message.reset();
  shell.editor().trash_requested = true;
  confirm_answers = {{true, false, false}};
  shell.frame();
  EXPECT_EQ(shell.app.error_message, "Could not move \u201cTest\u201d to the Trash: " + reason);
  ASSERT_TRUE(shell.app.picker());
  EXPECT_FALSE(picker_notice());
  EXPECT_TRUE(fs::is_directory(shell.package));
}

TEST_F(RecordingDialogs, ARecentProjectsCardMovesItAtOnce) {
  const fs::path older = shell.folder / "Older.kestrova";
  shell.app.prefs.recent = {shell.package, older, shell.package / ""};
  shell.app.screen = PickerScreen{};
  shell.app.picker()->thumbnails = ProjectThumbnails{};
  bool trash = true;
  shell.app.hooks.draw_picker = [&](App&, Frame&, PickerState&) -> PickerAction {
    if (std::exchange(trash, false)) return picker_action::MoveToTrash{shell.package};
    return picker_action::None{};
  };
  shell.frame();
  EXPECT_FALSE(shell.app.error_message);
  EXPECT_EQ(shell.app.prefs.recent, std::vector<fs::path>{older});
  EXPECT_EQ(load_prefs().recent, std::vector<fs::path>{older});
  EXPECT_FALSE(shell.app.picker()->thumbnails);
  ASSERT_TRUE(picker_notice());
  EXPECT_EQ(picker_notice()->text, "Moved \u201cTrip\u201d to the Trash");
  EXPECT_TRUE(fs::is_directory(trashed(shell.package)));
}

TEST_F(RecordingDialogs, ARecentProjectsFailedMoveLeavesTheListAsItWas) {
  platform::FakeTrash refusing;
  refusing.failures_left = 1000;
  const fs::path older = shell.folder / "Older.kestrova";
  shell.app.prefs.recent = {older, shell.package};
  shell.app.screen = PickerScreen{};
  const FrameInput input;
  Frame frame{input, shell.host};
  trash_recent_project(shell.app, frame, shell.package, refusing);
  EXPECT_EQ(refusing.requests.size(), 1u);  // one attempt, no waiting
  EXPECT_EQ(shell.app.error_message,
            "Could not move \u201cTrip\u201d to the Trash: cannot move to the Trash (Device or resource busy for " +
                shell.package.string() + ")");
  EXPECT_EQ(shell.app.prefs.recent, (std::vector<fs::path>{older, shell.package}));
  EXPECT_FALSE(picker_notice());
}

}  // namespace
}  // namespace kr::app
