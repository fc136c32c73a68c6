#include "app/editor/editor_edit.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_writer.hpp"
#include "engine/slice_edit.hpp"
#include "project/editing/voice_overs.hpp"
#include "session/layer_test_support.hpp"
#include "app/editor/editor_save.hpp"
#include "app/editor/undoable_edits.hpp"
#include "app/testing/editor_app_test_support.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

// The project as the package would store it.
std::string written(const EditorState& editor) {
  return core::write_json_compact(project::serialize_project(editor.session.package.project));
}

project::Project& project_of(EditorState& editor) { return editor.session.package.project; }
project::Scene& scene_of(EditorState& editor) { return project_of(editor).scenes.front(); }

// A whole edit that renames the project.
void rename(EditorState& editor, std::string name) {
  undoable_edit(editor, [&] { project_of(editor).name = std::move(name); });
}

class EditorEdits : public ::testing::Test {
 protected:
  EditorState& editor() { return shell.editor(); }
  testing::EditorApp shell;
};

TEST_F(EditorEdits, ScriptedEditsWithSavesBetweenUndoBackToTheStartByteForByte) {
  const std::vector<std::function<void(EditorState&)>> edits = {
      [](EditorState& e) {
        undoable_edit(e, [&] { scene_of(e).zooms.push_back(project::new_manual_zoom(100, 600, 2, 0.3, 0.4)); });
      },
      [](EditorState& e) {
        undoable_edit(e, [&] { scene_of(e).slices = engine::split_slices_at(scene_of(e).slices, 500); });
      },
      [](EditorState& e) { set_clip_transition(e, "crossfade", 1); },
      [](EditorState& e) {
        undoable_edit(e, [&] {
          scene_of(e).voiceOvers.push_back(project::new_recorded_voice_over("voiceover-1.wav", 200, 300));
        });
      },
      [](EditorState& e) { remove_zoom_by_id(e, scene_of(e).zooms.front().id); },
      [](EditorState& e) { set_background_image(e, "beach.jpg"); },
      [](EditorState& e) { delete_clip_at(e, 0); },
  };
  std::vector<std::string> before;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    editor().playhead_ms = 100.0 * static_cast<double>(i);
    before.push_back(written(editor()));
    edits[i](editor());
    EXPECT_NE(written(editor()), before.back()) << "edit " << i << " changed the project";
    editor_save_project(editor(), i % 2 == 0 ? SaveForm::Quiet : SaveForm::WithFeedback);
    EXPECT_FALSE(editor().dirty) << i;
  }
  for (std::size_t i = edits.size(); i-- > 0;) {
    editor_undo(editor());
    EXPECT_EQ(written(editor()), before[i]) << "undo of edit " << i;
    EXPECT_TRUE(editor().dirty);
  }
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_EQ(editor().redo_history.size(), edits.size());
}

TEST_F(EditorEdits, TheHistoryKeepsTheLatestHundredSteps) {
  for (int i = 0; i <= 100; ++i) rename(editor(), "n" + std::to_string(i));
  EXPECT_EQ(editor().undo_history.size(), kUndoLimit);
  for (int i = 0; i < 100; ++i) editor_undo(editor());
  EXPECT_EQ(project_of(editor()).name, "n0") << "the state before the first edit is gone";
  EXPECT_TRUE(editor().undo_history.empty());
  editor_undo(editor());
  EXPECT_EQ(project_of(editor()).name, "n0");
  EXPECT_EQ(editor().redo_history.size(), kUndoLimit);
}

TEST_F(EditorEdits, AnEditAfterUndosEmptiesRedoAndEmptyHistoriesChangeNothing) {
  editor_undo(editor());
  editor_redo(editor());
  EXPECT_FALSE(editor().dirty) << "nothing to undo or redo is no edit";
  EXPECT_FALSE(editor().last_edit_at);

  rename(editor(), "one");
  rename(editor(), "two");
  editor_undo(editor());
  editor_undo(editor());
  EXPECT_EQ(editor().redo_history.size(), 2u);
  editor_redo(editor());
  EXPECT_EQ(project_of(editor()).name, "one");
  rename(editor(), "three");
  EXPECT_TRUE(editor().redo_history.empty());
  editor_redo(editor());
  EXPECT_EQ(project_of(editor()).name, "three");
}

TEST_F(EditorEdits, AGestureCommitsOneStepOnlyWhenItChangedSomething) {
  // Released where it started.
  const project::Project start = project_of(editor());
  commit_project_edit(editor(), start);
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_FALSE(editor().dirty);

  // Dragged over several frames.
  const std::string untouched = written(editor());
  const project::Project before = project_of(editor());
  for (double end : {900.0, 800.0, 700.0}) {
    scene_of(editor()).slices.front().sourceEndMs = end;
    note_in_place_edit(editor());
  }
  EXPECT_TRUE(editor().dirty);
  EXPECT_FALSE(editor().rendered_preview_time);
  commit_project_edit(editor(), before);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  EXPECT_DOUBLE_EQ(editor().timeline_end_ms(), 700) << "refreshed at the end";
  editor_undo(editor());
  EXPECT_EQ(written(editor()), untouched);

  // A whole number that became a float is a change.
  project_of(editor()).data["mark"] = 1;
  const project::Project integer = project_of(editor());
  project_of(editor()).data["mark"] = 1.0;
  commit_project_edit(editor(), integer);
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

TEST_F(EditorEdits, UndoInTheMiddleOfAGestureTakesBackTheGesture) {
  rename(editor(), "before");
  begin_continuous_edit(editor());
  project_of(editor()).name = "sliding";
  note_in_place_edit(editor());
  begin_continuous_edit(editor());  // the gesture goes on: its start stays
  project_of(editor()).name = "slid";
  note_in_place_edit(editor());
  editor_undo(editor());
  EXPECT_EQ(project_of(editor()).name, "before");
  EXPECT_FALSE(editor().continuous_edit_before);
  editor_redo(editor());
  EXPECT_EQ(project_of(editor()).name, "slid");
  editor_undo(editor());
  editor_undo(editor());
  EXPECT_EQ(project_of(editor()).name, "Test");
}

TEST_F(EditorEdits, TheRefreshKeepsThePlayheadOnTheTimelineAndTheSizeOfTheOutput) {
  editor().playhead_ms = 900;
  editor().rendered_preview_time = 900;
  undoable_edit(editor(), [&] { scene_of(editor()).slices.front().sourceEndMs = 400; });
  EXPECT_DOUBLE_EQ(editor().playhead_ms, 400);
  EXPECT_FALSE(editor().rendered_preview_time);
  EXPECT_TRUE(editor().last_edit_at);
  undoable_edit(editor(), [&] { scene_of(editor()).slices.clear(); });
  EXPECT_DOUBLE_EQ(editor().playhead_ms, 0) << "no segments left";

  struct Case {
    double ratio;
    std::uint32_t width;
  };
  for (const Case& c : {Case{1366.0 / 768, 1920}, Case{1080.0 / 1920, 608}, Case{1, 1080}}) {
    undoable_edit(editor(), [&] { project_of(editor()).config.output.aspectRatio = project::AspectRatio::of(c.ratio); });
    EXPECT_EQ(editor().preview_width, c.width) << c.ratio;
    EXPECT_EQ(editor().preview_height, 1080u);
  }

  // An edit that leaves no scene keeps the derived data it had and undoes.
  undoable_edit(editor(), [&] { project_of(editor()).scenes.clear(); });
  EXPECT_EQ(editor().preview_width, 1080u);
  editor_undo(editor());
  EXPECT_EQ(project_of(editor()).scenes.size(), 1u);
}

}  // namespace
}  // namespace kr::app
