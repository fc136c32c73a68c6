// The editor's header, top bar, tab strip and transport drawn headless on an
// editor open on a real package, clicked as a user would.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/agent_run_test_support.hpp"
#include "app/shell/app.hpp"
#include "app/editor/chrome_rules.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/undoable_edits.hpp"
#include "studio/editor/chrome_test_support.hpp"
#include "studio/editor/editor_header.hpp"
#include "studio/editor/editor_regions.hpp"
#include "studio/editor/editor_top_bar.hpp"
#include "studio/editor/sidebar_tab_strip.hpp"
#include "studio/editor/transport_row.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

using ui::testing::WidgetDriver;

TEST(EditorTopBarText, TheShortcutsHelpNamesThisKeyboardsKeys) {
  EXPECT_EQ(shortcuts_help(),
            "Shortcuts: Space play \u00B7 S split \u00B7 R record voice-over \u00B7 T title \u00B7 I image or video "
            "\u00B7 M mask \u00B7 Alt+\u2191/\u2193 audio layer \u00B7 Backspace delete \u00B7 Ctrl+Z undo \u00B7 "
            "Ctrl+S save \u00B7 Ctrl+Shift+E export \u00B7 [ ] jump cuts \u00B7 Ctrl+1\u2026Ctrl+0 sidebar \u00B7 "
            "Ctrl+L agent \u00B7 Ctrl+\\ toggle sidebar");
}

class EditorChrome : public ::testing::Test {
 protected:
  app::EditorState& editor() { return f.editor(); }
  ImGuiWindow* window() { return ImGui::FindWindowByName("test"); }
  std::optional<std::string>& rename_text() { return header_rename_text(editor()); }

  void header() { editor_header(app, editor(), leave, {0, 0, 1280, 56}); }
  void top_bar() { editor_top_bar(editor(), 32, services); }
  void tabs() {
    ImGui::SetCursorScreenPos({0, 0});
    sidebar_tab_strip(editor().sidebar_section);
  }
  void transport() {
    ImGui::SetCursorScreenPos({0, 0});
    transport_row(editor());
  }

  // Where `id` was drawn by `body`, found through the toolkit's navigation.
  ImVec2 centre(ImGuiID id, const std::function<void()>& body) {
    driver.frame(body);
    const std::optional<ImRect> rect = testing::item_rect_in(window(), id, [&] { driver.frame(body); });
    EXPECT_TRUE(rect) << "item not drawn";
    return rect ? rect->GetCenter() : ImVec2{-100, -100};
  }
  void click(ImGuiID id, const std::function<void()>& body) { driver.click(centre(id, body), body); }

  app::testing::AgentEditorFixture f;
  app::App app;
  bool leave = false;
  std::optional<update::UpdateState> update_state;
  int installs = 0;
  std::vector<std::string> pages;
  TopBarServices services{[this] { return update_state.value_or(update::UpdateState{}); }, [this] { ++installs; },
                          [this](std::string_view page) { pages.emplace_back(page); }};
  WidgetDriver driver;
};

TEST_F(EditorChrome, UndoAndRedoClicksMoveWholeProjects) {
  const auto body = [&] { top_bar(); };
  driver.frame(body);
  const ImGuiID undo = testing::icon_button_id(window(), ui::IconKind::Undo, "Undo (Ctrl+Z)");
  const ImGuiID redo = testing::icon_button_id(window(), ui::IconKind::Redo, "Redo (Ctrl+Shift+Z)");
  const ImVec2 undo_at = centre(undo, body);
  const ImVec2 redo_at = centre(redo, body);

  // An empty undo list: nothing changes, not even `dirty`.
  const std::string original = app::testing::written(editor());
  driver.click(undo_at, body);
  EXPECT_EQ(app::testing::written(editor()), original);
  EXPECT_FALSE(editor().dirty);
  EXPECT_TRUE(editor().redo_history.empty());

  app::set_background_image(editor(), "sky.png");
  const std::string edited = app::testing::written(editor());
  driver.click(undo_at, body);
  EXPECT_EQ(app::testing::written(editor()), original);
  EXPECT_EQ(editor().redo_history.size(), 1u);
  driver.click(redo_at, body);
  EXPECT_EQ(app::testing::written(editor()), edited);
  EXPECT_EQ(editor().undo_history.size(), 1u);
  EXPECT_TRUE(editor().redo_history.empty());

  // Undo, then a new edit: nothing is left to redo.
  driver.click(undo_at, body);
  app::set_background_image(editor(), "sea.png");
  const std::string other = app::testing::written(editor());
  driver.click(redo_at, body);
  EXPECT_EQ(app::testing::written(editor()), other);
}

TEST_F(EditorChrome, SidebarExportAndTheBadges) {
  const auto body = [&] { top_bar(); };
  driver.frame(body);
  // The toggle's hover text offers the opposite of the current state.
  const ImGuiID hide = testing::icon_button_id(window(), ui::IconKind::Sidebar, "Hide sidebar (Ctrl+\\)");
  const ImGuiID show = testing::icon_button_id(window(), ui::IconKind::Sidebar, "Show sidebar (Ctrl+\\)");
  ASSERT_TRUE(editor().sidebar_open);
  click(hide, body);
  EXPECT_FALSE(editor().sidebar_open);
  click(show, body);
  EXPECT_TRUE(editor().sidebar_open);
  click(window()->GetID("##export"), body);
  EXPECT_TRUE(editor().export_panel.open);

  update_state = update::UpdateState::Available{"1.3", "https://example.org/releases/1.3"};
  click(window()->GetID("Update v1.3"), body);
  EXPECT_EQ(pages, std::vector<std::string>{"https://example.org/releases/1.3"});
  // Ready with nothing to save: installs without a save.
  update_state = update::UpdateState::Ready{"1.3"};
  click(window()->GetID("Restart for v1.3"), body);
  EXPECT_EQ(installs, 1);
  EXPECT_FALSE(editor().notice);
}

TEST_F(EditorChrome, TheNoticeShowsInTheRowForFourSeconds) {
  const auto body = [&] { top_bar(); };
  editor().notice = app::Notice{"Saved", app::EditorClock::now() - std::chrono::milliseconds(3900)};
  driver.frame(body);
  const std::size_t with = driver.vertices().size();
  editor().notice->at = app::EditorClock::now() - std::chrono::milliseconds(4000);
  driver.frame(body);
  EXPECT_EQ(driver.vertices().size() + 4 * 5, with) << "five glyphs of four vertices each";
}

TEST_F(EditorChrome, ALongNoticeIsCutBeforeTheProjectsName) {
  const auto body = [&] { header(); };
  std::string text = "Could not save the project because";
  for (int i = 0; i < 8; ++i) text += " the folder is full";
  editor().notice = app::Notice{text, app::EditorClock::now()};
  driver.frame(body);
  driver.frame(body);
  const ImU32 muted = ui::to_imgui_u32(ui::current_palette()[ui::kMutedText]);
  const float name_right = 640 + ui::text_width(editor().session.package.project.name + ".kestrova", 15) / 2;
  EXPECT_EQ(driver.count_in({400, 0}, {name_right + 8, 56}, muted), 0);
  EXPECT_GT(driver.count_in({name_right + 8, 0}, {1280, 56}, muted), 4 * 20);
}

TEST_F(EditorChrome, TheTabStripStoresTheClickedSection) {
  const auto body = [&] { tabs(); };
  driver.frame(body);
  const auto tab_id = [&](std::size_t position) {
    return testing::icon_button_id(window(), kSidebarTabs[position].icon,
                                   sidebar_tab_hover(kSidebarTabs[position]).c_str());
  };
  // The agent's tab (9) stands first; the eleventh is the device frame (10).
  EXPECT_EQ(kSidebarTabs[0].section, app::SidebarSection::Agent);
  EXPECT_EQ(static_cast<int>(kSidebarTabs[10].section), 10);
  editor().sidebar_section = app::SidebarSection::Agent;
  click(tab_id(2), body);
  EXPECT_EQ(editor().sidebar_section, app::SidebarSection::Cursor);
  click(tab_id(2), body);
  EXPECT_EQ(editor().sidebar_section, app::SidebarSection::Cursor) << "the current tab again";
  click(tab_id(10), body);
  EXPECT_EQ(editor().sidebar_section, app::SidebarSection::Device);
  click(tab_id(0), body);
  EXPECT_EQ(editor().sidebar_section, app::SidebarSection::Agent);
  // The buttons are 40 high and 6 apart under 8 points of space.
  const ImVec2 first = centre(tab_id(0), body);
  const ImVec2 eleventh = centre(tab_id(10), body);
  EXPECT_GE(first.y - 20, 8);
  EXPECT_FLOAT_EQ(eleventh.y - first.y, 10 * 46);
}

TEST_F(EditorChrome, TheTransportJumpsPlaysSplitsAndZooms) {
  const auto body = [&] { transport(); };
  driver.frame(body);
  const double end = editor().timeline_end_ms();
  click(window()->GetID("\xE2\x8F\xAD"), body);
  EXPECT_EQ(editor().playhead_ms, end);
  click(window()->GetID("\xE2\x8F\xAE"), body);
  EXPECT_EQ(editor().playhead_ms, 0);
  click(window()->GetID("##play"), body);
  EXPECT_TRUE(editor().playing);
  click(window()->GetID("##play"), body);
  EXPECT_FALSE(editor().playing);

  // Split at 3 s makes a second slice; the delete button removes a cut only
  // while another slice remains, and does nothing for a chapter alone.
  app::jump_playhead_to(editor(), 3000);
  const auto slices = [&] { return editor().session.package.project.scenes.front().slices.size(); };
  ASSERT_EQ(slices(), 1u);
  click(testing::icon_button_id(window(), ui::IconKind::Scissors, "Split at playhead (S)"), body);
  ASSERT_EQ(slices(), 2u);
  const ImGuiID remove = testing::icon_button_id(window(), ui::IconKind::Trash, "Delete selection (Backspace)");
  editor().selected_cut = 1;
  click(remove, body);
  EXPECT_EQ(slices(), 1u);
  editor().selected_cut = 0;
  click(remove, body);
  EXPECT_EQ(slices(), 1u) << "the only slice stays";

  // The zoom slider stops at 5 and 400 and records no step.
  const std::size_t steps = editor().undo_history.size();
  const ImVec2 slider = centre(window()->GetID("##timeline-zoom"), body);
  driver.press_at(slider, body);
  driver.move_to({slider.x - 400, slider.y}, body);
  driver.release_at({slider.x - 400, slider.y}, body);
  EXPECT_EQ(editor().timeline.px_per_second, app::kTimelineZoomMin);
  driver.press_at(slider, body);
  driver.move_to({slider.x + 400, slider.y}, body);
  driver.release_at({slider.x + 400, slider.y}, body);
  EXPECT_EQ(editor().timeline.px_per_second, app::kTimelineZoomMax);
  EXPECT_EQ(editor().undo_history.size(), steps);
}

TEST_F(EditorChrome, ClickingTheNameOpensTheRenameFieldAndEscapeClosesIt) {
  editor().session.package.project.name = "Demo";
  const auto body = [&] { header(); };
  driver.frame(body);
  driver.click({640, 28}, body);
  ASSERT_EQ(rename_text(), "Demo");
  driver.frame(body);
  driver.frame(body);
  ImGuiWindow* field_window = window();
  const ImGuiID field = field_window->GetID("##rename");
  EXPECT_EQ(ImGui::GetActiveID(), field) << "the field has the focus";
  const std::optional<ImRect> rect = testing::item_rect_in(field_window, field, [&] { driver.frame(body); });
  ASSERT_TRUE(rect);
  EXPECT_FLOAT_EQ(rect->GetWidth(), 160);
  // A click elsewhere keeps the field open.
  driver.click({40, 50}, body);
  EXPECT_TRUE(rename_text());
  driver.press(ImGuiKey_Escape, body);
  EXPECT_FALSE(rename_text());
  EXPECT_EQ(editor().session.package.project.name, "Demo");
  EXPECT_FALSE(editor().renamed_package);
}

TEST_F(EditorChrome, TypingANameAndEnterRenamesTheFolder) {
  const auto body = [&] { header(); };
  driver.frame(body);
  driver.click({640, 28}, body);
  driver.frame(body);
  driver.frame(body);
  // The field opens with the old name selected: typing replaces it.
  driver.type("Demo 1.2 <final>", body);
  driver.press(ImGuiKey_Enter, body);
  EXPECT_FALSE(rename_text());
  EXPECT_EQ(editor().session.package.project.name, "Demo 12 final");
  EXPECT_EQ(editor().package_path().filename(), "Demo 12 final.kestrova");
  EXPECT_EQ(editor().renamed_package, editor().package_path());
  ASSERT_TRUE(editor().notice);
  EXPECT_EQ(editor().notice->text, "Saved");
  // The Projects button still leaves.
  driver.frame(body);
  click(testing::icon_button_id(window(), ui::IconKind::Folder, "Projects"), body);
  EXPECT_TRUE(leave);
}

}  // namespace
}  // namespace kr::studio
