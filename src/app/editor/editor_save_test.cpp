#include "app/editor/editor_save.hpp"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "session/layer_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_open.hpp"
#include "app/editor_app_test_support.hpp"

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
  fs::remove_all(package);
  editor().dirty = true;
  editor_save_project(editor(), SaveForm::WithFeedback);
  EXPECT_FALSE(fs::exists(package));
  EXPECT_TRUE(editor().dirty);
  ASSERT_TRUE(editor().notice);
  EXPECT_EQ(editor().notice->text, kSaveFolderGone);
}

}  // namespace
}  // namespace kr::app
