// The chapters lane's rules: labels, pill widths, and a dragged chapter's
// anchor, clamps and commit.

#include "app/chapters/chapter_lane.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "engine/engine_test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::app {
namespace {

TEST(ChapterPill, ABlankTitleReadsUntitledAndTheWidthKeepsItsBounds) {
  EXPECT_EQ(chapter_pill_label("Intro"), "Intro");
  EXPECT_EQ(chapter_pill_label(" Intro "), " Intro ");
  EXPECT_EQ(chapter_pill_label("   "), "Untitled");
  EXPECT_EQ(chapter_pill_label(""), "Untitled");
  constexpr float kLast = std::numeric_limits<float>::infinity();
  struct Case {
    float label, x, next_x, width;
  };
  for (const Case& c : {Case{40, 0, kLast, 64}, Case{200, 0, kLast, 180}, Case{40, 100, 130, 28},
                        Case{40, 100, 110, 20}, Case{40, 100, 100, 20}}) {
    EXPECT_FLOAT_EQ(chapter_pill_width(c.label, c.x, c.next_x), c.width) << c.label << " " << c.next_x;
  }
}

project::Chapter chapter(std::string id, double source_ms) {
  project::Chapter c;
  c.id = std::move(id);
  c.title = "Intro";
  c.sourceMs = source_ms;
  return c;
}

// A 3 s clip, a 2 s card, then 3 s more: 8 s of output.
class ChapterDrag : public ::testing::Test {
 protected:
  ChapterDrag() {
    using engine::testing::card_slice;
    using engine::testing::video_slice;
    project::Scene& scene = editor().session.package.project.scenes.front();
    scene.slices = {video_slice("a", 0, 3000), card_slice("card", 3000, 2000), video_slice("b", 3000, 6000)};
    project::write_scene_chapters(scene, {chapter("c", 1000)});
    editor_after_edit(editor());
    editor().undo_history.clear();
  }
  EditorState& editor() { return shell.editor(); }
  project::Chapter stored() { return project::read_scene_chapters(editor().session.package.project.scenes.front()).front(); }
  testing::EditorApp shell;
};

TEST_F(ChapterDrag, TheChapterTakesTheAnchorOfTheClampedTime) {
  struct Case {
    double to, source_ms;
    std::optional<std::string> card;
    double seek;
  };
  const std::vector<Case> cases{
      {2000, 2000, std::nullopt, 2000},
      {4000, 3000, "card", 4000},
      // Past the end: 1 ms before it, the playhead at the end.
      {9000, 5999, std::nullopt, 8000},
      {-500, 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(drag_chapter_to(editor(), "c", c.to), c.seek) << c.to;
    EXPECT_DOUBLE_EQ(stored().sourceMs, c.source_ms) << c.to;
    EXPECT_EQ(stored().card, c.card) << c.to;
  }
  EXPECT_TRUE(editor().dirty);
  EXPECT_TRUE(editor().undo_history.empty());
}

TEST_F(ChapterDrag, AGoneChapterIsNotWrittenAndTheDragEndsAsOneStep) {
  TimelineState state;
  begin_chapter_drag(state, editor());
  EXPECT_DOUBLE_EQ(drag_chapter_to(editor(), "gone", 2000), 2000);
  EXPECT_DOUBLE_EQ(stored().sourceMs, 1000);
  drag_chapter_to(editor(), "c", 2000);
  end_chapter_drag(state, editor());
  EXPECT_FALSE(state.chapter_drag_snapshot);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  editor_undo(editor());
  EXPECT_DOUBLE_EQ(stored().sourceMs, 1000);
}

TEST_F(ChapterDrag, UndoWhileAChapterIsDraggedClosesTheDragsStepFirst) {
  begin_chapter_drag(editor().timeline, editor());
  drag_chapter_to(editor(), "c", 2000);
  editor_undo(editor());
  EXPECT_FALSE(editor().timeline.chapter_drag_snapshot);
  EXPECT_DOUBLE_EQ(stored().sourceMs, 1000);
  EXPECT_EQ(editor().redo_history.size(), 1u);
}

}  // namespace
}  // namespace kr::app
