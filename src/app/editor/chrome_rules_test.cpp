#include "app/editor/chrome_rules.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/jobs.hpp"
#include "app/testing/editing_test_support.hpp"
#include "app/editor/editor_save.hpp"
#include "app/testing/editor_app_test_support.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(EditorChrome, TheNoticeShowsForFourWholeSeconds) {
  const EditorClock::time_point at{std::chrono::hours(10)};
  const Notice notice{"Saved", at};
  struct Case {
    std::chrono::milliseconds age;
    bool shown;
  };
  for (const Case& c : std::vector<Case>{
           {0ms, true}, {3900ms, true}, {3999ms, true}, {4000ms, false}, {60000ms, false}, {-1500ms, true}}) {
    EXPECT_EQ(notice_showing(notice, at + c.age), c.shown) << c.age.count();
  }
}

TEST(EditorChrome, TransportTimesAreMinutesAndSecondsWithoutHours) {
  struct Case {
    double ms;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{0, "0:00.00"},
                                         {65300, "1:05.30"},
                                         {754120, "12:34.12"},
                                         {3725500, "62:05.50"},
                                         {-500, "0:00.00"},
                                         {std::nan(""), "0:00.00"}}) {
    EXPECT_EQ(transport_time_text(c.ms), c.text) << c.ms;
  }
}

TEST(EditorChrome, RenameFieldGrowsBetweenItsBounds) {
  EXPECT_EQ(rename_field_width(0), 160);
  EXPECT_EQ(rename_field_width(40), 160);
  EXPECT_EQ(rename_field_width(200), 224);
  EXPECT_EQ(rename_field_width(1000), 420);
}

class EditorChromeEditor : public ::testing::Test {
 protected:
  EditorState& editor() { return shell.editor(); }
  project::Scene& scene() { return editor().session.package.project.scenes.front(); }
  std::string notice() { return editor().notice ? editor().notice->text : ""; }
  testing::EditorApp shell;
};

// A running export as the panel keeps it: a progress channel and no thread.
export_::ExportJobHandle idle_export_job() {
  auto [sender, receiver] = core::make_channel<export_::ExportProgress>();
  return export_::ExportJobHandle(std::move(receiver), std::thread(), core::CancelFlag());
}

TEST_F(EditorChromeEditor, TheRestartBadgeWaitsForARunningExport) {
  const update::UpdateState ready = update::UpdateState::Ready{"1.2"};
  const update::UpdateState available = update::UpdateState::Available{"1.3", "https://example.org/r"};
  ASSERT_TRUE(editor_update_badge(editor(), ready));
  EXPECT_EQ(editor_update_badge(editor(), ready)->label, "Restart for v1.2");
  editor().export_panel.job.emplace(idle_export_job());
  EXPECT_FALSE(editor_update_badge(editor(), ready));
  ASSERT_TRUE(editor_update_badge(editor(), available));
  EXPECT_EQ(editor_update_badge(editor(), available)->label, "Update v1.3");
  EXPECT_FALSE(editor_update_badge(editor(), update::UpdateState::Idle{}));
  editor().export_panel.job.reset();
  EXPECT_TRUE(editor_update_badge(editor(), ready));
}

TEST_F(EditorChromeEditor, TheRestartSavesFirstAndAFailedSaveInstallsNothing) {
  struct Case {
    const char* name;
    bool dirty;
    bool save_fails;  // the package's `data` is a file
    bool folder_gone;
    bool installs;
    const char* notice_start;
  };
  const std::vector<Case> cases = {
      {"nothing to save", false, false, false, true, ""},
      {"saved first", true, false, false, true, "Saved"},
      {"the save fails", true, true, false, false, "Save failed: "},
      {"the folder is gone", true, false, true, true, ""},
  };
  const fs::path folder = editor().package_path();
  const fs::path aside = folder.parent_path() / "aside";
  for (const Case& c : cases) {
    fs::remove_all(folder / "data");
    if (c.save_fails) std::ofstream(folder / "data") << "in the way";
    if (c.folder_gone) fs::rename(folder, aside);
    editor().dirty = c.dirty;
    editor().notice.reset();
    int installs = 0;
    EXPECT_EQ(restart_for_update(editor(), [&] { ++installs; }), c.installs) << c.name;
    EXPECT_EQ(installs, c.installs ? 1 : 0) << c.name;
    EXPECT_TRUE(notice().starts_with(c.notice_start)) << c.name << ": " << notice();
    if (c.folder_gone) {
      EXPECT_FALSE(fs::exists(folder)) << "nothing made again";
      fs::rename(aside, folder);
    }
  }
  fs::remove(folder / "data");
}

TEST_F(EditorChromeEditor, JumpsMoveThePlayheadAndThePlayer) {
  const double end = editor().timeline_end_ms();
  ASSERT_GT(end, 0);
  jump_playhead_to(editor(), end);
  EXPECT_EQ(editor().playhead_ms, end);
  {
    std::lock_guard lock(editor().audio.player->mutex);
    EXPECT_NEAR(editor().audio.player->state.position_ms(), end, 0.1);
    EXPECT_FALSE(editor().audio.player->state.play_anchor);
  }
  jump_playhead_to(editor(), 0);
  EXPECT_EQ(editor().playhead_ms, 0);
}

class DeleteButton : public ::testing::Test {
 protected:
  testing::EditingEditor f;
};

TEST_F(DeleteButton, ActsOnItemsAndOnACutOnlyWhenAnotherSliceRemains) {
  EditorState& editor = f.editor();
  EXPECT_FALSE(delete_button_acts(editor)) << "nothing selected";
  editor.selected_chapter = "ch";
  EXPECT_FALSE(delete_button_acts(editor)) << "a chapter alone";
  editor.selected_chapter.reset();
  select_layer_item(editor, "t");
  EXPECT_FALSE(delete_button_acts(editor)) << "a layer item alone";
  select_voice_over(editor, "a");
  EXPECT_TRUE(delete_button_acts(editor)) << "a take";
  select_music_clip(editor, "s");
  EXPECT_TRUE(delete_button_acts(editor)) << "a music clip";
  clear_item_selection(editor);
  select_zoom(editor, "z");
  EXPECT_TRUE(delete_button_acts(editor)) << "a zoom";
  clear_item_selection(editor);
  editor.selected_cut = 1;
  ASSERT_GE(f.first_scene().slices.size(), 2u);
  EXPECT_TRUE(delete_button_acts(editor)) << "a cut with slices to spare";
  f.first_scene().slices.resize(1);
  EXPECT_FALSE(delete_button_acts(editor)) << "a cut on the only slice";
}

// ---- Renaming ----

class ProjectRename : public EditorChromeEditor {
 protected:
  fs::path projects() { return shell.package.parent_path(); }
  fs::path folder(const std::string& name) { return projects() / (name + ".kestrova"); }
};

TEST_F(ProjectRename, TheTypedNameIsCleanedAndTheFolderFollowsIt) {
  struct Case {
    std::string typed;
    std::string name;  // the project's name after it; the folder is "<name>.kestrova"
  };
  const std::string long_name(150, 'x');
  const std::vector<Case> cases = {
      {"Demo 1.2 <final>", "Demo 12 final"},
      {"  Demo 12 final  ", "Demo 12 final"},  // unchanged: nothing happens
      {"...", "Recording"},
      {long_name, std::string(100, 'x')},
      {"Trip", "Trip"},
  };
  for (const Case& c : cases) {
    const fs::path before = editor().package_path();
    editor().notice.reset();
    commit_project_rename(editor(), c.typed);
    EXPECT_EQ(editor().session.package.project.name, c.name) << c.typed;
    EXPECT_EQ(editor().package_path(), folder(c.name)) << c.typed;
    EXPECT_TRUE(fs::exists(folder(c.name) / "project.json")) << c.typed;
    if (before != folder(c.name)) {
      EXPECT_FALSE(fs::exists(before)) << c.typed;
      EXPECT_EQ(notice(), "Saved") << c.typed;
      EXPECT_FALSE(editor().dirty);
      EXPECT_EQ(editor().renamed_package, folder(c.name));
      // The saved project holds the new name.
      auto saved = session::open_package(folder(c.name), render::testing::test_gpu());
      ASSERT_TRUE(saved) << saved.error().chain();
      EXPECT_EQ(saved->package.project.name, c.name);
    } else {
      EXPECT_EQ(notice(), "") << c.typed;
    }
    editor().renamed_package.reset();
  }
}

TEST_F(ProjectRename, ATakenNameOrARunningJobChangesNothing) {
  const fs::path start = editor().package_path();
  // An empty folder under the name survives.
  fs::create_directory(folder("Taken"));
  commit_project_rename(editor(), "Taken");
  EXPECT_EQ(notice(), kRenameTargetExists);
  EXPECT_TRUE(fs::is_empty(folder("Taken")));
  EXPECT_EQ(editor().package_path(), start);
  EXPECT_EQ(editor().session.package.project.name, "Test");
  EXPECT_FALSE(editor().renamed_package);

  editor().export_panel.job.emplace(idle_export_job());
  commit_project_rename(editor(), "Elsewhere");
  EXPECT_EQ(notice(), kRenameWhileJobRuns);
  EXPECT_FALSE(fs::exists(folder("Elsewhere")));
  EXPECT_EQ(editor().package_path(), start);
  editor().export_panel.job.reset();

  editor().share_request = EditorShareRequest{};
  EXPECT_TRUE(package_job_running(editor()));
  editor().share_request.reset();
  EXPECT_FALSE(package_job_running(editor()));
}

TEST_F(ProjectRename, AFailedReopeningStillRenamesAndSaysSoLast) {
  fs::remove_all(editor().package_path() / "recording");
  commit_project_rename(editor(), "Moved");
  EXPECT_EQ(editor().package_path(), folder("Moved"));
  EXPECT_EQ(editor().session.package.project.name, "Moved");
  EXPECT_TRUE(fs::exists(folder("Moved") / "project.json"));
  EXPECT_TRUE(notice().starts_with("Renamed, but reopening failed: ")) << notice();
  EXPECT_GT(notice().size(), std::string("Renamed, but reopening failed: ").size());
}

TEST_F(ProjectRename, TheShellPutsTheNewFolderFirstAmongTheRecentProjects) {
  const fs::path start = editor().package_path();
  shell.app.prefs.recent = {projects() / "Other.kestrova", start};
  fs::create_directory(projects() / "Other.kestrova");
  commit_project_rename(editor(), "Demo");
  shell.frame();
  EXPECT_FALSE(editor().renamed_package);
  const std::vector<fs::path> expected = {folder("Demo"), projects() / "Other.kestrova"};
  EXPECT_EQ(shell.app.prefs.recent, expected);
}

}  // namespace
}  // namespace kr::app
