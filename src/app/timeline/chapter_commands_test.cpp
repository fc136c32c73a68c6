#include "app/chapters/chapter_commands.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/timeline/scene_lists.hpp"
#include "session/layer_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/editor/timeline_commands.hpp"

namespace kr::app {
namespace {

std::vector<engine::CaptionWord> words_at(std::vector<std::pair<std::string, double>> list) {
  std::vector<engine::CaptionWord> words;
  for (auto& [text, start] : list) words.push_back({text, start, start + 100});
  return words;
}

TEST(ChapterTitle, TakesTheFirstFiveWordsSaidAroundTheTime) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> words;
    std::string title;
  };
  // The chapter's source time is 10,000 ms; it is chapter 4.
  const std::vector<Case> cases = {
      {"no words", {}, "Chapter 4"},
      {"none in the window", {{"early", 9700}, {"late", 18000}}, "Chapter 4"},
      {"200 ms before is in, 8,000 ms after is out", {{"from", 9800}, {"to", 18000}}, "From"},
      {"seven words give five",
       {{"one", 10000}, {"two", 10100}, {"three", 10200}, {"four", 10300}, {"five", 10400}, {"six", 10500},
        {"seven", 10600}},
       "One two three four five"},
      {"so we begin", {{"so", 10000}, {"we", 10100}, {"begin.", 10200}}, "So we begin"},
      {"okay, next", {{"okay,", 10000}, {"next:", 10100}}, "Okay, next"},
      {"three full stops", {{"wait...", 10000}}, "Wait"},
      {"white space trimmed", {{" hello\u00a0", 10000}, {"\tthere ", 10100}}, "Hello there"},
      {"punctuation only", {{"...", 10000}, {"?!", 10100}}, ""},
      {"a non-ASCII first letter keeps its case", {{"élan", 10000}, {"vital", 10100}}, "élan vital"},
      {"an upper-case first letter stays", {{"Hi", 10000}}, "Hi"},
      {"in list order, not by time", {{"second", 10500}, {"first", 10000}}, "Second first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chapter_title(words_at(c.words), 10000, 4), c.title);
  }
  EXPECT_EQ(chapter_title(words_at({{"said", 0}}), std::nullopt, 1), "Chapter 1");
}

project::Scene& scene_of(EditorState& editor) { return editor.session.package.project.scenes.front(); }

project::Chapter chapter(std::string id, double source_ms) {
  return {std::move(id), "Old", source_ms, std::nullopt, {}};
}

// An editor whose timeline shows source 0-4000, a 2 s title card "card"
// held at 4000, then source 8000-12000: 10 s of output.
class ChapterCommands : public ::testing::Test {
 protected:
  ChapterCommands() {
    project::Slice card = session::testing::video_slice("card", 4000, 4000);
    card.krCard = project::Card{2000, std::nullopt};
    scene_of(editor()).slices = {session::testing::video_slice("a", 0, 4000), card,
                                 session::testing::video_slice("b", 8000, 12000)};
    editor_after_edit(editor());
    editor().undo_history.clear();
  }
  EditorState& editor() { return shell.editor(); }
  std::vector<project::Chapter> chapters() { return project::read_scene_chapters(scene_of(editor())); }

  testing::EditorApp shell;
};

TEST_F(ChapterCommands, AddAnchorsTheChapterWhereTheTimeFalls) {
  struct Case {
    const char* name;
    double output_ms;
    double source_ms;
    std::optional<std::string> card;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"in the first piece", 1000, 1000, std::nullopt, "Hello world"},
      {"negative lands at 0", -500, 0, std::nullopt, "Hello world"},
      {"past the end lands 1 ms before it", 99999, 11999, std::nullopt, "Chapter 1"},
      {"on the card", 5000, 4000, "card", "Chapter 1"},
      {"after the cut", 7000, 9000, std::nullopt, "Chapter 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project::write_scene_chapters(scene_of(editor()), {});
    editor().undo_history.clear();
    editor().sidebar_open = false;
    // Every refresh gathers the words again from the package, which has none.
    editor().session.captions.words = words_at({{"hello", 1000}, {"world", 1200}});
    add_chapter_at_time(editor(), c.output_ms);
    const std::vector<project::Chapter> list = chapters();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sourceMs, c.source_ms);
    EXPECT_EQ(list[0].card, c.card);
    EXPECT_EQ(list[0].title, c.title);
    EXPECT_EQ(editor().undo_history.size(), 1u);
    EXPECT_EQ(editor().selected_chapter, list[0].id);
    EXPECT_TRUE(editor().sidebar_open);
    EXPECT_EQ(editor().sidebar_section, SidebarSection::Chapters);
  }
}

// Added while a clip is selected (the Chapters tab's button), the chapter is
// the selection the timeline keeps.
TEST_F(ChapterCommands, AnAddedChapterStaysSelectedWhenAnotherItemWasSelected) {
  editor().selected_cut = 0;
  editor().selected_zoom = "z";
  add_chapter_at_time(editor(), 1000);
  tidy_timeline_selection(editor());
  ASSERT_EQ(chapters().size(), 1u);
  EXPECT_EQ(editor().selected_chapter, chapters()[0].id);
  EXPECT_FALSE(editor().selected_cut);
  EXPECT_FALSE(editor().selected_zoom);
}

TEST_F(ChapterCommands, NumbersCountEveryChapterAlsoThoseInCuts) {
  // One of the three lies in the cut (5000-8000 of the recording).
  project::write_scene_chapters(scene_of(editor()), {chapter("c1", 100), chapter("c2", 6000), chapter("c3", 9000)});
  add_chapter_at_time(editor(), 9500);
  const std::vector<project::Chapter> list = chapters();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].title, "Chapter 4");
  EXPECT_EQ(list[0].id, "c1") << "not sorted";
}

TEST_F(ChapterCommands, AnEmptyTimelineGetsAChapterAtZero) {
  scene_of(editor()).slices.clear();
  editor_after_edit(editor());
  add_chapter_at_time(editor(), 3000);
  const std::vector<project::Chapter> list = chapters();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].sourceMs, 0);
  EXPECT_FALSE(list[0].card);
  EXPECT_EQ(list[0].title, "Chapter 1");
}

TEST_F(ChapterCommands, RemoveClearsTheSelectionAndAlwaysRecordsAStep) {
  project::write_scene_chapters(scene_of(editor()), {chapter("c1", 100), chapter("c2", 200), chapter("c1", 300)});
  editor().selected_chapter = "c1";
  remove_chapter(editor(), "c1");
  ASSERT_EQ(chapters().size(), 1u);
  EXPECT_EQ(chapters()[0].id, "c2");
  EXPECT_FALSE(editor().selected_chapter);
  remove_chapter(editor(), "c1");
  EXPECT_EQ(chapters().size(), 1u);
  EXPECT_EQ(editor().undo_history.size(), 2u);
  editor().selected_chapter = "c2";
  remove_chapter(editor(), "other");
  EXPECT_EQ(editor().selected_chapter, "c2");
}

}  // namespace
}  // namespace kr::app
