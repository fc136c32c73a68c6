// The chapter list rows in the sidebar's Chapters tab in a real window on the
// test's X server, driven as a user does with xdotool: a click into a
// chapter's title selects the chapter, five keys typed there take no step,
// and once a click elsewhere takes the focus away the title is one undo step,
// in the saved project.json, and undoing it gives the project back byte for
// byte. Screenshots of the rows before and while typing
// ("screenshots/chapter-rows-*.png").

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/testing/sidebar_live_support.hpp"
#include "ui/icons.hpp"

namespace kr::studio {
namespace {

using testing::IdPart;
using testing::inspector_item_id;
using testing::inspector_item_rect;
using testing::xdotool;

std::string written(const app::EditorState& editor) {
  return core::write_json_compact(project::serialize_project(editor.session.package.project));
}

TEST(ChapterRowsLive, FiveKeysTypedIntoATitleAreOneStepOnceTheFocusLeaves) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // Made once the test services are known: the quiet editor it opens
  // changes the sound server's variables.
  testing::SidebarFixture f;
  ASSERT_TRUE(f.editor_);
  app::EditorState& editor = f.editor();
  project::write_scene_chapters(f.scene(), {{"c1", "Welcome", 0, std::nullopt, {}},
                                            {"c2", "The tour", 3000, std::nullopt, {}},
                                            {"c3", "Wrap-up", 6000, std::nullopt, {}}});
  app::editor_after_edit(editor);
  editor.undo_history.clear();
  editor.selected_chapter = "c1";
  editor.sidebar_section = app::SidebarSection::Chapters;
  const std::string before = written(editor);

  test::ScopedEnv display("DISPLAY", services.display);
  testing::SidebarLiveWindow live;
  ASSERT_TRUE(live.open(services.display, editor));
  live.shoot("chapter-rows");

  // The title field lies between the second row's time and its trash.
  const auto rect_of = [&](std::initializer_list<IdPart> path) {
    return inspector_item_rect(inspector_item_id(path), [&] { live.frame(); });
  };
  const std::optional<ImRect> time = rect_of({"chapters-tab", "c2", "row", "00:03"});
  const std::optional<ImRect> trash =
      rect_of({"chapters-tab", "c2", "row", static_cast<int>(ui::IconKind::Trash), "Remove this chapter"});
  ASSERT_TRUE(time && trash);
  const auto [wx, wy] = live.window->position();
  const ImVec2 field{(time->Max.x + trash->Min.x) * 0.5f, time->GetCenter().y};
  xdotool("mousemove --sync " + std::to_string(wx + static_cast<int>(field.x)) + " " +
          std::to_string(wy + static_cast<int>(field.y)));
  ASSERT_TRUE(live.frames_until([&] { return std::abs(ImGui::GetIO().MousePos.x - static_cast<int>(field.x)) < 1; }));
  xdotool("click 1");
  ASSERT_TRUE(live.frames_until([&] { return editor.selected_chapter == "c2" && ImGui::GetIO().WantTextInput; }))
      << "the title field took no focus";

  xdotool("key --delay 40 space p a r t");
  const auto title = [&] { return project::read_scene_chapters(f.scene()).at(1).title; };
  ASSERT_TRUE(live.frames_until([&] { return title() == "The tour part"; })) << title();
  EXPECT_TRUE(editor.undo_history.empty()) << "typing takes no step";
  live.shoot("chapter-rows-typing");

  // A click beside the sidebar takes the focus away.
  xdotool("mousemove --sync " + std::to_string(wx + 600) + " " + std::to_string(wy + 500) + " click 1");
  ASSERT_TRUE(live.frames_until([&] { return !editor.chapter_title_snapshot; }));
  ASSERT_EQ(editor.undo_history.size(), 1u);
  app::editor_save_project(editor, app::SaveForm::Quiet);
  const std::string saved = core::read_file(editor.package_path() / "project.json").value_or("");
  EXPECT_NE(saved.find("\"The tour part\""), std::string::npos) << saved;
  app::editor_undo(editor);
  EXPECT_EQ(written(editor), before);
}

}  // namespace
}  // namespace kr::studio
