#include "app/frame/editor_shortcuts.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/editing_test_support.hpp"
#include "app/frame/editor_frame.hpp"
#include "app/timeline/panel_frame.hpp"

namespace kr::app {
namespace {

using testing::written;

KeyPress key(Key k) { return {k}; }
KeyPress ctrl(Key k) { return {k, true}; }
KeyPress shift(Key k) { return {k, false, true}; }
KeyPress ctrl_shift(Key k) { return {k, true, true}; }
KeyPress alt(Key k) { return {k, false, false, true}; }

class Shortcuts : public ::testing::Test {
 protected:
  EditorState& editor() { return f.editor(); }
  // Runs the shortcuts on `presses`; returns those left to the GUI.
  std::vector<KeyPress> press(std::vector<KeyPress> presses) {
    run_editor_shortcuts(editor(), presses);
    return presses;
  }
  testing::EditingEditor f;
};

TEST_F(Shortcuts, MoveThePlayheadWithinTheTimeline) {
  const double end = editor().timeline_end_ms();
  ASSERT_GT(end, 2000);
  struct Case {
    KeyPress press;
    double from;
    double to;
  };
  const Case cases[] = {
      {shift(Key::Right), 0, 1000},
      {key(Key::Right), 0, 16.666666666666668},
      {shift(Key::Left), 0, 0},
      {key(Key::Left), 0, 0},
      {key(Key::Left), 1000, 1000 - 1000.0 / 60},
      {shift(Key::Right), end - 10, end},
      {key(Key::Right), end, end},
      {key(Key::Home), 1234, 0},
      {ctrl(Key::Left), 1234, 0},
      {key(Key::End), 1234, end},
      {ctrl(Key::Right), 1234, end},
      // Auto-repeat moves on with every press.
      {KeyPress{Key::Right, false, true, false, true}, 0, 1000},
  };
  for (const Case& c : cases) {
    editor().playhead_ms = c.from;
    const std::vector<KeyPress> left = press({c.press});
    EXPECT_EQ(editor().playhead_ms, c.to) << "from " << c.from << " key " << int(c.press.key);
    EXPECT_TRUE(left.empty());
  }
  // While paused the player's position follows the playhead.
  editor().playhead_ms = 0;
  press({shift(Key::Right), shift(Key::Right)});
  EXPECT_EQ(editor().playhead_ms, 2000);
  std::lock_guard lock(editor().audio.player->mutex);
  EXPECT_NEAR(editor().audio.player->state.position_ms(), 2000, 1);
}

TEST_F(Shortcuts, AFocusedFieldOrTheExportDialogStopsThemAll) {
  std::vector<KeyPress> presses = {key(Key::Space), key(Key::Delete)};
  editor().selected_zoom = "z";
  FrameRepaint repaint;
  editor_frame_steps(editor(), {EditorClock::now(), false, true}, presses, repaint);
  EXPECT_FALSE(editor().playing);
  EXPECT_EQ(presses.size(), 2u);
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_TRUE(editor_shortcuts_listen(editor(), false));
  editor().export_panel.open = true;
  EXPECT_FALSE(editor_shortcuts_listen(editor(), false));
}

// A focused field that is empty with nothing of its own to undo (redo)
// hands Ctrl+Z (Ctrl+Shift+Z) to the project and keeps every other key;
// one that has its own keeps them all, and so does the export dialog.
TEST_F(Shortcuts, AnEmptyFocusedFieldPassesItsUndoToTheProject) {
  const std::string before = written(editor());
  editor().playhead_ms = 2000;
  press({key(Key::S)});
  const std::string split = written(editor());
  const auto frame = [&](std::vector<KeyPress> presses, bool undo_passes, bool redo_passes) {
    EditorFrameInput input{EditorClock::now(), false, true};
    input.field_passes_undo = undo_passes;
    input.field_passes_redo = redo_passes;
    FrameRepaint repaint;
    editor_frame_steps(editor(), input, presses, repaint);
    return presses.size();
  };
  EXPECT_EQ(frame({ctrl(Key::Z), key(Key::Space)}, false, true), 2u) << "the field's own undo";
  EXPECT_EQ(written(editor()), split);
  EXPECT_EQ(frame({ctrl(Key::Z), key(Key::Space)}, true, false), 1u);
  EXPECT_EQ(written(editor()), before);
  EXPECT_FALSE(editor().playing) << "Space stays the field's";
  EXPECT_EQ(frame({ctrl_shift(Key::Z)}, true, false), 1u) << "the field's own redo";
  EXPECT_EQ(frame({ctrl_shift(Key::Z)}, false, true), 0u);
  EXPECT_EQ(written(editor()), split);
  editor().export_panel.open = true;
  EXPECT_EQ(frame({ctrl(Key::Z)}, true, true), 1u) << "the export dialog takes no undo";
  EXPECT_EQ(written(editor()), split);
}

TEST_F(Shortcuts, UndoRedoSplitAndSaveKeepTheirModifiers) {
  const std::string before = written(editor());
  const std::size_t segments = editor().session.segments.size();
  editor().playhead_ms = 2000;
  press({shift(Key::S)});  // Shift+S splits like S
  EXPECT_EQ(editor().session.segments.size(), segments + 1);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  const std::string split = written(editor());
  press({ctrl(Key::Z)});
  EXPECT_EQ(written(editor()), before);
  press({ctrl_shift(Key::Z)});
  EXPECT_EQ(written(editor()), split);
  // Undo with an empty history changes nothing.
  editor().undo_history.clear();
  press({ctrl(Key::Z)});
  EXPECT_EQ(written(editor()), split);

  // Ctrl+S saves with feedback and does not split.
  ASSERT_TRUE(editor().dirty);
  press({ctrl(Key::S)});
  EXPECT_FALSE(editor().dirty);
  EXPECT_EQ(f.notice(), "Saved");
  EXPECT_EQ(editor().session.segments.size(), segments + 1);
}

TEST_F(Shortcuts, DigitsAndCtrlLChooseSidebarSections) {
  struct Case {
    std::vector<KeyPress> presses;
    SidebarSection section;
    bool focus;
  };
  const Case cases[] = {
      {{ctrl(Key::Digit6)}, SidebarSection::Device, false},  // nothing: the start stays
      {{ctrl(Key::Digit1)}, SidebarSection::Agent, false},
      {{ctrl(Key::L)}, SidebarSection::Agent, true},
      {{ctrl(Key::Digit2)}, SidebarSection::General, false},
      {{ctrl(Key::Digit0)}, SidebarSection::Shortcuts, false},
      {{ctrl(Key::Digit2), ctrl(Key::Digit9), ctrl(Key::Digit5)}, SidebarSection::Narration, false},
      {{key(Key::Digit2)}, SidebarSection::Device, false},  // Ctrl is needed
  };
  for (const Case& c : cases) {
    editor().sidebar_section = SidebarSection::Device;
    editor().sidebar_open = false;
    editor().agent_panel.focus_prompt = false;
    press(c.presses);
    EXPECT_EQ(editor().sidebar_section, c.section) << int(c.presses.front().key);
    EXPECT_EQ(editor().sidebar_open, c.section != SidebarSection::Device);
    EXPECT_EQ(editor().agent_panel.focus_prompt, c.focus);
  }
  editor().sidebar_open = true;
  press({ctrl(Key::Backslash)});
  EXPECT_FALSE(editor().sidebar_open);
}

TEST_F(Shortcuts, TitleAndMaskInOneFrameInsertOnlyTheMask) {
  const std::size_t masks = editor().session.package.project.scenes.front().masks.size();
  press({key(Key::T), key(Key::M)});
  EXPECT_EQ(editor().session.package.project.scenes.front().masks.size(), masks + 1);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  EXPECT_FALSE(editor().selected_layer_item);
}

TEST_F(Shortcuts, TheZoomStopsAtItsBounds) {
  for (int i = 0; i < 40; ++i) press({ctrl(Key::Equals)});
  EXPECT_EQ(editor().timeline.px_per_second, kMaxPxPerSecond);
  for (int i = 0; i < 60; ++i) press({ctrl(Key::Minus)});
  EXPECT_EQ(editor().timeline.px_per_second, kMinPxPerSecond);
}

TEST_F(Shortcuts, ATakeListensOnlyForSpaceAndEscape) {
  editor().voice_over_take.emplace();
  editor().playhead_ms = 1000;
  const std::vector<KeyPress> left = press({key(Key::R), key(Key::S), key(Key::Right), key(Key::Escape)});
  EXPECT_EQ(left.size(), 3u);
  EXPECT_EQ(editor().playhead_ms, 1000);
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_FALSE(editor().voice_over_take);  // Escape ended it
}

TEST_F(Shortcuts, EscapeClosesTheRecorderWindowAndNothingElse) {
  editor().voice_over_window_open = true;
  const std::string before = written(editor());
  EXPECT_TRUE(press({key(Key::Escape)}).empty());
  EXPECT_FALSE(editor().voice_over_window_open);
  EXPECT_EQ(written(editor()), before);
}

TEST_F(Shortcuts, AltArrowsMoveTheSelectedVoiceOverALayer) {
  select_voice_over(editor(), "m");
  const std::string before = written(editor());
  press({alt(Key::Down)});
  EXPECT_NE(written(editor()), before);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  press({alt(Key::Up)});
  EXPECT_EQ(editor().undo_history.size(), 2u);
  // Nothing of these kinds selected: nothing moves.
  editor().selected_voice_over.reset();
  press({alt(Key::Up)});
  EXPECT_EQ(editor().undo_history.size(), 2u);
}

TEST_F(Shortcuts, BracketsJumpBetweenCutsAndCtrlEOpensTheExport) {
  editor().playhead_ms = 1000;
  press({key(Key::RightBracket)});
  EXPECT_EQ(editor().playhead_ms, editor().session.segments[1].output_start_ms);
  press({key(Key::LeftBracket)});
  EXPECT_EQ(editor().playhead_ms, 0);
  press({ctrl_shift(Key::E)});
  EXPECT_TRUE(editor().export_panel.open);
}

}  // namespace
}  // namespace kr::app
