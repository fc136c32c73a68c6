#include "app/editor/editor_save.hpp"

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "session/layer_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/frame/editor_frame.hpp"
#include "app/services/background_work.hpp"
#include "app/editor/editor_open.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/testing/quiet_editor.hpp"
#include "app/testing/small_disk.hpp"
#include "app/testing/background_work_wait.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

// What the project's data map holds under the position key, as compact text;
// empty when the key is missing.
std::string stored_position(const EditorState& editor) {
  const core::Json* value = editor.session.package.project.data.find_value(kPlaybackPositionKey);
  return value ? core::write_json_compact(*value) : "";
}

// The data map's keys in order.
std::vector<std::string> data_keys(const EditorState& editor) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : editor.session.package.project.data) keys.push_back(key);
  return keys;
}

class EditorSave : public ::testing::Test {
 protected:
  EditorState& editor() { return shell.editor(); }
  testing::EditorApp shell;
};

TEST_F(EditorSave, StoresThePlayheadAsATimeOfTheRecordingUnderOneKey) {
  project::Scene& scene = editor().session.package.project.scenes.front();
  scene.slices = {session::testing::video_slice("a", 10000, 20000, 0.5)};
  editor_after_edit(editor());
  editor().playhead_ms = 1000;
  editor_save_project(editor(), SaveForm::Quiet);
  EXPECT_EQ(stored_position(editor()), "12000.0");
  const std::string file = core::read_file(editor().package_path() / "data" / std::string(kPlaybackPositionKey)).value_or("");
  EXPECT_NE(file.find("12000"), std::string::npos) << file;

  editor().session.package.project.data["notes"] = "kept";
  editor().playhead_ms = 3000;
  editor_save_project(editor(), SaveForm::Quiet);
  EXPECT_EQ(stored_position(editor()), "16000.0");
  EXPECT_EQ(data_keys(editor()), (std::vector<std::string>{std::string(kPlaybackPositionKey), "notes"}))
      << "the second save keeps the key in its place";
  EXPECT_EQ(editor().undo_history.size(), 0u) << "storing the place is no edit";

  scene.slices.clear();
  editor_after_edit(editor());
  editor_save_project(editor(), SaveForm::Quiet);
  EXPECT_EQ(stored_position(editor()), "0.0") << "no segments";
}

TEST_F(EditorSave, TheTwoFormsAndAFailureSetTheFlagsAsTheirTable) {
  struct Case {
    const char* name;
    SaveForm form;
    bool data_is_a_file;  // the package's `data` is a file: the write fails
    bool stale_before;
    bool dirty_after, stale_after;
    std::optional<std::string> notice_start;
  };
  const std::vector<Case> cases = {
      {"quiet", SaveForm::Quiet, false, false, false, true, std::nullopt},
      {"with feedback", SaveForm::WithFeedback, false, true, false, false, "Saved"},
      {"failing quiet", SaveForm::Quiet, true, false, true, false, "Save failed: "},
      {"failing with feedback", SaveForm::WithFeedback, true, true, true, true, "Save failed: "},
  };
  for (const Case& c : cases) {
    const fs::path data = editor().package_path() / "data";
    fs::remove_all(data);
    if (c.data_is_a_file) std::ofstream(data) << "in the way";
    editor().dirty = true;
    editor().preview_stale = c.stale_before;
    editor().notice.reset();
    editor_save_project(editor(), c.form);
    EXPECT_EQ(editor().dirty, c.dirty_after) << c.name;
    EXPECT_EQ(editor().preview_stale, c.stale_after) << c.name;
    if (!c.notice_start) {
      EXPECT_FALSE(editor().notice) << c.name;
    } else {
      ASSERT_TRUE(editor().notice) << c.name;
      EXPECT_TRUE(editor().notice->text.starts_with(*c.notice_start)) << editor().notice->text;
    }
    if (c.data_is_a_file) {
      EXPECT_GT(editor().notice->text.size(), c.notice_start->size()) << "with the reason";
    }
  }
  fs::remove(editor().package_path() / "data");
}

TEST_F(EditorSave, AGoneFolderIsNeitherWrittenNorMadeAgain) {
  const fs::path package = editor().package_path();
  testing::remove_open_package(package);
  editor().dirty = true;
  editor_save_project(editor(), SaveForm::WithFeedback);
  EXPECT_FALSE(fs::exists(package));
  EXPECT_TRUE(editor().dirty);
  ASSERT_TRUE(editor().notice);
  EXPECT_EQ(editor().notice->text, kSaveFolderGone);
}

// Two editors of one package, as two windows of the program have: the
// second to save finds the file changed and writes nothing, neither quietly
// nor when the editor is left, until the user saves again, having been told.
TEST_F(EditorSave, ASecondWindowDoesNotSilentlyWriteOverTheFirstOnesEdits) {
  auto opened = session::open_package(editor().package_path(), render::testing::test_gpu());
  ASSERT_TRUE(opened) << opened.error().chain();
  EditorStatePtr other = testing::open_quiet_editor(std::move(*opened));
  const fs::path file = project_file(editor());
  auto saved_name = [&] {
    const std::string text = core::read_file(file).value_or("");
    for (const char* name : {"First window", "Second window"})
      if (text.find(name) != std::string::npos) return std::string(name);
    return std::string("neither");
  };

  editor().session.package.project.name = "First window";
  note_unsaved_edit(editor());
  editor_save_project(editor(), SaveForm::Quiet);
  ASSERT_EQ(saved_name(), "First window");

  other->session.package.project.name = "Second window";
  note_unsaved_edit(*other);
  for (SaveForm form : {SaveForm::Quiet, SaveForm::WithFeedback}) {
    editor_save_project(*other, form);
    EXPECT_EQ(saved_name(), "First window");
    EXPECT_TRUE(other->dirty);
    EXPECT_EQ(other->save_problem, save_changed_elsewhere());
  }
  // The quiet save waits for the user.
  FrameRepaint repaint;
  autosave_step(*other, {EditorClock::now() + std::chrono::seconds(10), false, false}, repaint);
  EXPECT_EQ(saved_name(), "First window");

  editor_save_project(*other, SaveForm::Asked);
  EXPECT_EQ(saved_name(), "Second window");
  EXPECT_FALSE(other->dirty);
  EXPECT_FALSE(other->save_problem);
  // Now the first window is the one that would overwrite.
  note_unsaved_edit(editor());
  editor_save_project(editor(), SaveForm::Quiet);
  EXPECT_EQ(saved_name(), "Second window");
  EXPECT_EQ(editor().save_problem, save_changed_elsewhere());
}

// A package on a file system that fills: the save fails, the edits stay
// unsaved in memory, the editor says so once (no notice over the header,
// one standing line), the quiet save waits before it tries again, and once
// there is room it saves them.
TEST_F(EditorSave, AFullDiskKeepsTheEditsAndSavesThemOnceThereIsRoom) {
  testing::SmallDisk small(shell.folder.path() / "small disk", 16);
  if (!small.mounted()) GTEST_SKIP() << "this test mounts a small file system, which needs the right to mount";
  const fs::path disk = small.path();
  const fs::path package = disk / "Trip.kestrova";
  fs::copy(editor().package_path(), package, fs::copy_options::recursive);
  auto opened = session::open_package(package, render::testing::test_gpu());
  ASSERT_TRUE(opened) << opened.error().chain();
  EditorStatePtr full = testing::open_quiet_editor(std::move(*opened));
  const std::string before = core::read_file(project_file(*full)).value_or("");
  // The opening starts audio decoders that keep waveforms in the package's
  // cache on this disk: a cache write that fails on the filled disk frees its
  // temporary file again, which would make room for the save.
  ASSERT_TRUE(wait_for_background_work(std::chrono::seconds(30)));

  const fs::path filler = disk / "filler";
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(64 * 1024, 'x');
    while (out.write(block.data(), block.size())) {
    }
  }
  full->session.package.project.name = "Edited on a full disk";
  note_unsaved_edit(*full);
  const EditorClock::time_point edit = *full->last_edit_at;
  FrameRepaint repaint;
  autosave_step(*full, {edit + std::chrono::seconds(2), false, false}, repaint);
  EXPECT_TRUE(full->dirty);
  EXPECT_EQ(full->save_problem, kSaveDiskFull);
  EXPECT_FALSE(full->notice);
  EXPECT_EQ(core::read_file(project_file(*full)).value_or(""), before);
  ASSERT_TRUE(full->save_failed_at);
  const EditorClock::time_point failed = *full->save_failed_at;

  fs::remove(filler);
  repaint = {};
  autosave_step(*full, {failed + std::chrono::milliseconds(1000), false, false}, repaint);
  EXPECT_TRUE(full->dirty) << "the next try waits";
  EXPECT_EQ(repaint.within, std::chrono::milliseconds(2000));
  autosave_step(*full, {failed + kAutosaveFailedRetry, false, false}, repaint);
  EXPECT_FALSE(full->dirty);
  EXPECT_FALSE(full->save_problem);
  EXPECT_NE(core::read_file(project_file(*full)).value_or("").find("Edited on a full disk"), std::string::npos);
  // Nothing of the editor may still read the disk once it is taken away.
  EXPECT_TRUE(wait_for_background_work(std::chrono::seconds(30)));
}

}  // namespace
}  // namespace kr::app
