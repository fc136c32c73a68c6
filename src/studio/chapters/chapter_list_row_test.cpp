// The chapter list rows in the sidebar's Chapters tab, drawn as the editor
// draws them and driven in the headless toolkit: typing a title makes one
// undo step once the focus leaves (undone byte for byte), a focus without
// typing none, the focus and its text stay over frames, gaining the focus
// selects the chapter, leaving the tab mid-typing commits the title, the
// time goes to the chapter and stops playback, the trash removes it.

#include "studio/chapters/chapter_list_row.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/chapters/chapter_commands.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_playback.hpp"
#include "core/json/json_writer.hpp"
#include "engine/chapters.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using ui::testing::WidgetDriver;

class ChapterRows : public ::testing::Test, public testing::SidebarFixture {
 protected:
  ChapterRows() {
    app::add_chapter_at_time(editor(), 2000);
    app::add_chapter_at_time(editor(), 5500);
    editor().sidebar_section = app::SidebarSection::Chapters;
    editor().undo_history.clear();
    editor().selected_chapter.reset();
    const std::vector<project::Chapter> chapters = project::read_scene_chapters(scene());
    first = chapters.at(0).id;
    second = chapters.at(1).id;
    frame();
  }
  void frame() { gui.frame([&] { draw(); }); }
  std::string written() { return core::write_json_compact(project::serialize_project(editor().session.package.project)); }
  std::string title_of(const std::string& id) {
    for (const project::Chapter& chapter : project::read_scene_chapters(scene())) {
      if (chapter.id == id) return chapter.title;
    }
    return "(gone)";
  }
  // The time button of chapter `id` reading `time`.
  std::optional<ImRect> time_button(const std::string& id, const char* time) {
    return testing::scrolled_item_rect({"chapters-tab", id.c_str(), "row", time}, [&] { frame(); });
  }
  // A click into the title field of the row whose time button is `time`
  // (right of the time column), the caret then taken to the end.
  void click_title(const ImRect& time) {
    gui.click({time.Max.x + 40, time.GetCenter().y}, [&] { draw(); });
    gui.press(ImGuiKey_End, [&] { draw(); });
  }
  void click_beside() {
    gui.click({testing::kSidebarAt.x + 10, testing::kSidebarAt.y + testing::kSidebarSize.y - 10}, [&] { draw(); });
    frame();
  }
  bool title_focused() const { return ImGui::GetCurrentContext()->ActiveId != 0 && ImGui::GetIO().WantTextInput; }

  WidgetDriver gui;
  std::string first;
  std::string second;
};

TEST_F(ChapterRows, TypingATitleIsOneStepOnceTheFocusLeaves) {
  const std::string before = written();
  const std::string title = title_of(first);
  const std::optional<ImRect> time = time_button(first, "00:02");
  ASSERT_TRUE(time);
  click_title(*time);
  ASSERT_TRUE(title_focused());
  EXPECT_EQ(editor().selected_chapter, first) << "gaining the focus selects the chapter";
  gui.type("Intro", [&] { draw(); });
  EXPECT_EQ(title_of(first), title + "Intro");
  EXPECT_TRUE(editor().undo_history.empty()) << "no step while typing";
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(title_focused()) << "the focus stays over frames";
  gui.type("!", [&] { draw(); });
  EXPECT_EQ(title_of(first), title + "Intro!") << "the field kept its text";

  click_beside();
  EXPECT_FALSE(title_focused());
  EXPECT_FALSE(editor().chapter_title_snapshot);
  ASSERT_EQ(editor().undo_history.size(), 1u);
  app::editor_undo(editor());
  EXPECT_EQ(written(), before);
}

TEST_F(ChapterRows, AFocusWithoutTypingTakesNoStep) {
  const std::optional<ImRect> time = time_button(second, "00:05");
  ASSERT_TRUE(time);
  click_title(*time);
  ASSERT_TRUE(title_focused());
  EXPECT_EQ(editor().selected_chapter, second);
  // Another selection made while the field keeps the focus stands.
  editor().selected_chapter = first;
  frame();
  EXPECT_EQ(editor().selected_chapter, first);
  click_beside();
  EXPECT_TRUE(editor().undo_history.empty());
  EXPECT_FALSE(editor().chapter_title_snapshot);
}

TEST_F(ChapterRows, LeavingTheTabMidTypingCommitsTheTitle) {
  const std::string before = written();
  const std::optional<ImRect> time = time_button(first, "00:02");
  ASSERT_TRUE(time);
  click_title(*time);
  gui.type("abcde", [&] { draw(); });
  ASSERT_TRUE(editor().chapter_title_snapshot);
  editor().sidebar_section = app::SidebarSection::General;
  frame();
  EXPECT_FALSE(editor().chapter_title_snapshot);
  ASSERT_EQ(editor().undo_history.size(), 1u);
  app::editor_undo(editor());
  EXPECT_EQ(written(), before);
}

TEST_F(ChapterRows, TheTimeGoesThereAndTheTrashRemoves) {
  ASSERT_EQ(app::toggle_playback(editor()), app::PlaybackToggle::Started);
  const std::optional<ImRect> time = time_button(second, "00:05");
  ASSERT_TRUE(time);
  gui.click(time->GetCenter(), [&] { draw(); });
  EXPECT_FALSE(editor().playing);
  EXPECT_DOUBLE_EQ(editor().playhead_ms, 5500);
  EXPECT_EQ(editor().selected_chapter, second);
  EXPECT_TRUE(editor().undo_history.empty());

  // The trash sits at the row's right end, level with the time.
  const ImGuiWindow* sidebar = testing::inspector_window();
  ASSERT_NE(sidebar, nullptr);
  const float right = sidebar->WorkRect.Max.x;
  gui.hover({right - 12, time->GetCenter().y}, [&] { draw(); });
  gui.click({right - 12, time->GetCenter().y}, [&] { draw(); });
  frame();
  EXPECT_EQ(title_of(second), "(gone)");
  EXPECT_EQ(editor().undo_history.size(), 1u);
  EXPECT_FALSE(time_button(second, "00:05")) << "the row is gone";
}

}  // namespace
}  // namespace kr::studio
