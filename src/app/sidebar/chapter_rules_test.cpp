#include "app/sidebar/chapter_rules.hpp"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_player.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"

namespace kr::app {
namespace {

class ChapterRules : public ::testing::Test {
 protected:
  ChapterRules() {
    project::write_scene_chapters(scene(), {{"c1", "Intro", 0, std::nullopt, {}}, {"c2", "Demo", 1000, std::nullopt, {}}});
    editor_after_edit(editor());
    editor().undo_history.clear();
  }
  EditorState& editor() { return shell.editor(); }
  project::Scene& scene() { return editor().session.package.project.scenes.front(); }
  std::string title(std::size_t i) { return project::read_scene_chapters(scene()).at(i).title; }

  testing::EditorApp shell;
};

TEST_F(ChapterRules, ATitleEditIsOneStepOnceCommitted) {
  edit_chapter_title(editor(), "c2", "D");
  edit_chapter_title(editor(), "c2", "Do");
  edit_chapter_title(editor(), "c1", "Start");  // another field, the same edit
  EXPECT_EQ(title(1), "Do");
  EXPECT_EQ(title(0), "Start");
  EXPECT_TRUE(editor().undo_history.empty()) << "typing takes no step";
  EXPECT_TRUE(editor().dirty);
  commit_chapter_title_edit(editor());
  EXPECT_FALSE(editor().chapter_title_snapshot);
  ASSERT_EQ(editor().undo_history.size(), 1u);
  commit_chapter_title_edit(editor());
  EXPECT_EQ(editor().undo_history.size(), 1u) << "nothing left to commit";
  editor_undo(editor());
  EXPECT_EQ(title(0), "Intro");
  EXPECT_EQ(title(1), "Demo");

  // An unknown id writes nothing and keeps no snapshot; an edit typed back
  // to the old title commits no step.
  edit_chapter_title(editor(), "gone", "X");
  EXPECT_FALSE(editor().chapter_title_snapshot);
  edit_chapter_title(editor(), "c1", "Intr");
  edit_chapter_title(editor(), "c1", "Intro");
  commit_chapter_title_edit(editor());
  EXPECT_TRUE(editor().undo_history.empty());
}

TEST_F(ChapterRules, EndingTheEditsInProgressCommitsATitle) {
  // An undo while a title is being typed first lands the typing as its
  // step, then takes that step back.
  edit_chapter_title(editor(), "c1", "Opening");
  end_continuous_edits(editor());
  EXPECT_FALSE(editor().chapter_title_snapshot);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  edit_chapter_title(editor(), "c1", "Opening words");
  editor_undo(editor());
  EXPECT_EQ(title(0), "Opening");
  EXPECT_EQ(editor().redo_history.size(), 1u);
}

TEST_F(ChapterRules, AJumpStopsPlaybackOnTheChapter) {
  const double end = editor().timeline_end_ms();
  ASSERT_GT(end, 0);
  struct Case {
    double to;
    double playhead;
  };
  for (const Case& c : {Case{end / 2, end / 2}, Case{end + 5000, end}, Case{-20, 0}}) {
    editor().playing = true;
    audio::player_play(editor().audio, 0, end);
    jump_to_chapter(editor(), "c2", c.to);
    EXPECT_FALSE(editor().playing);
    EXPECT_EQ(editor().playhead_ms, c.playhead);
    EXPECT_EQ(editor().selected_chapter, "c2");
    const std::lock_guard<std::mutex> lock(editor().audio.player->mutex);
    EXPECT_FALSE(editor().audio.player->state.playing);
    EXPECT_NEAR(editor().audio.player->state.position_ms(), c.playhead, 0.1);
  }
}

TEST(ChapterLines, HiddenChaptersAndTextRows) {
  EXPECT_EQ(hidden_chapters_line(0), "");
  EXPECT_EQ(hidden_chapters_line(1), "1 more chapter is inside a cut and left out until that part is restored.");
  EXPECT_EQ(hidden_chapters_line(2), "2 more chapters are inside a cut and left out until that part is restored.");
  EXPECT_EQ(chapter_text_rows(1), 1u);
  EXPECT_EQ(chapter_text_rows(12), 12u);
  EXPECT_EQ(chapter_text_rows(20), 12u);
}

}  // namespace
}  // namespace kr::app
