#include "app/editor/edit_rules.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/editor_app_test_support.hpp"

namespace kr::app {
namespace {

project::Slice& first_slice(EditorState& editor) { return editor.session.package.project.scenes.front().slices.front(); }

// One frame of a slider on the first slice's volume: `value` when it changed.
struct Frame {
  std::uint64_t key = 1;
  bool changed = false;
  bool reset = false;
  bool active = false;
  double value = 0;
};

void run(EditorState& editor, const std::vector<Frame>& frames) {
  for (const Frame& f : frames) {
    apply_slider_gesture(editor, SliderGesture{f.key, f.changed, f.reset, f.active}, LiveAudio::Skip,
                         [&] { first_slice(editor).volume = f.value; });
  }
}

TEST(SliderGestures, EachGestureIsOneUndoStepBackToTheValueBefore) {
  constexpr Frame kIdle{};
  const Frame press{1, false, false, true};
  auto drag = [](double v) { return Frame{1, true, false, true, v}; };
  const Frame release{1, false, false, false};
  auto reset = [](double v) { return Frame{1, true, true, false, v}; };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    std::size_t steps;
    double value_after_one_undo;
  };
  const Case cases[] = {
      {"a drag", {press, drag(0.5), drag(0.7), drag(0.9), release}, 1, 1},
      {"a click on the track (one change, then held)", {drag(0.3), press, release}, 1, 1},
      {"a typed value", {press, press, drag(1.5), release}, 1, 1},
      {"the reset control", {reset(1.0)}, 1, 1},
      {"a drag then the reset", {press, drag(0.5), release, reset(1.0)}, 2, 0.5},
      {"two drags", {drag(0.5), release, drag(0.2), release}, 2, 0.5},
      {"idle frames", {kIdle, press, release, kIdle}, 0, 1},
      {"another slider takes over",
       {drag(0.5), Frame{2, true, false, true, 0.8}, release, Frame{2, false, false, false}},
       2,
       0.5},
  };
  for (const Case& c : cases) {
    testing::EditorApp shell;
    EditorState& editor = shell.editor();
    first_slice(editor).volume = 1;
    editor.dirty = false;
    run(editor, c.frames);
    EXPECT_EQ(editor.undo_history.size(), c.steps) << c.name;
    EXPECT_FALSE(editor.slider_gesture) << c.name;
    EXPECT_EQ(editor.dirty, c.steps > 0) << c.name;
    if (c.steps == 0) continue;
    editor_undo(editor);
    EXPECT_DOUBLE_EQ(first_slice(editor).volume, c.value_after_one_undo) << c.name;
  }
}

TEST(SliderGestures, UndoInTheMiddleOfADragTakesBackItsWritesAndTheRestIsANewStep) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  first_slice(editor).volume = 1;
  run(editor, {{1, true, false, true, 0.5}, {1, true, false, true, 0.6}});
  ASSERT_EQ(editor.undo_history.size(), 1u);
  editor_undo(editor);
  EXPECT_DOUBLE_EQ(first_slice(editor).volume, 1);
  EXPECT_TRUE(editor.undo_history.empty());
  run(editor, {{1, true, false, true, 0.7}, {1, true, false, true, 0.8}, {1, false, false, false}});
  ASSERT_EQ(editor.undo_history.size(), 1u);
  EXPECT_DOUBLE_EQ(first_slice(editor).volume, 0.8);
  editor_undo(editor);
  EXPECT_DOUBLE_EQ(first_slice(editor).volume, 1);
}

TEST(SliderGestures, TheHistoryKeepsTheNewestHundredGestures) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  for (int i = 1; i <= 101; ++i) run(editor, {{1, true, false, true, i / 1000.0}, {1, false, false, false}});
  ASSERT_EQ(editor.undo_history.size(), kUndoLimit);
  // The oldest kept step is the project before the second gesture.
  EXPECT_DOUBLE_EQ(editor.undo_history.front().scenes.front().slices.front().volume, 0.001);
}

TEST(SliderGestures, TheLiveRefreshMarksTheProjectWithoutAStep) {
  testing::EditorApp shell;
  EditorState& editor = shell.editor();
  editor.dirty = false;
  editor.rendered_preview_time = 5;
  editor.last_edit_at.reset();
  live_refresh(editor, LiveAudio::Sync);
  EXPECT_TRUE(editor.dirty);
  EXPECT_FALSE(editor.rendered_preview_time);
  EXPECT_TRUE(editor.last_edit_at);
  EXPECT_TRUE(editor.undo_history.empty());
}

}  // namespace
}  // namespace kr::app
