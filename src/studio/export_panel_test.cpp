// The export panel as drawn, headless where a click matters.

#include "studio/export_panel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/paths.hpp"
#include "session/package_test_support.hpp"
#include "app/shell/app.hpp"
#include "app/editor/editor_state.hpp"
#include "app/editor/export_panel_test_support.hpp"
#include "app/frame/share_jobs.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace export_;
using app::testing::attach_job;
using app::testing::failed_with;
using app::testing::FakeJob;
using app::testing::finished_with;

// Draws the panel's content as the modal would and keeps the rectangle of
// the last control drawn (the view's last button).
struct PanelDriver {
  explicit PanelDriver(app::EditorState& editor) : editor(editor) {}
  // Two frames: the dialog's scroll area takes its height from the frame
  // before.
  void draw() {
    for (int i = 0; i < 2; ++i) frame();
  }
  void frame() {
    driver.frame([&] {
      export_result_panel(app::export_panel_view(editor.export_panel) != app::ExportPanelView::Settings, editor,
                          std::nullopt, services);
      last_min = ImGui::GetItemRectMin();
      last_max = ImGui::GetItemRectMax();
    });
  }
  void click_last_button() {
    const ImVec2 at = ui::testing::centre_of(last_min, last_max);
    driver.click(at, [&] {
      export_result_panel(app::export_panel_view(editor.export_panel) != app::ExportPanelView::Settings, editor,
                          std::nullopt, services);
    });
  }
  app::EditorState& editor;
  ExportPanelServices services;
  ui::testing::WidgetDriver driver;
  ImVec2 last_min, last_max;
};

TEST(ExportPanelDrawn, TheLastButtonOfEachView) {
  kr::test::TempFolder temp;
  session::EditSession session;
  session.package.path = temp.path() / "Demo.kestrova";
  session.package.project.id = "P1";
  app::EditorState editor(std::move(session));
  app::ExportPanelState& panel = editor.export_panel;
  PanelDriver drawn(editor);
  int exports = 0;
  drawn.services.start_export = [&](app::EditorState&) { ++exports; };
  drawn.services.save_share_switch = [](bool) {};

  panel.open = true;
  drawn.draw();
  drawn.click_last_button();
  EXPECT_EQ(exports, 1) << "Export";

  FakeJob job = attach_job(panel);
  drawn.draw();
  drawn.click_last_button();
  EXPECT_TRUE(job.cancel.is_cancelled()) << "the busy view's Cancel";

  job.worker.send(ExportDetailsMessage{VideoDetails{"Tour", "About it.", {"a"}, false}, std::nullopt});
  job.worker.send(finished_with(temp.path() / "Demo.mp4"));
  app::update_export_panel(panel, false);
  panel.open = false;
  drawn.draw();
  EXPECT_EQ(app::export_panel_view(panel), app::ExportPanelView::Result);
  drawn.click_last_button();
  EXPECT_FALSE(app::export_panel_shown(panel)) << "Done";

  panel.outcome = app::ExportFailed{"Disk full."};
  panel.share_this_export = true;
  drawn.draw();
  drawn.click_last_button();
  EXPECT_FALSE(app::export_panel_shown(panel)) << "Close";
  EXPECT_FALSE(panel.share_this_export);

  // The upload's Cancel in the busy view asks the shell to stop.
  panel.share_this_export = true;
  panel.outcome = app::ExportDone{temp.path() / "Demo.mp4"};
  panel.upload_stage = "Uploading\u2026";
  drawn.draw();
  drawn.click_last_button();
  EXPECT_TRUE(panel.stop_upload);
}

TEST(ExportPanelDrawn, TheChapterTitleField) {
  ui::testing::WidgetDriver driver;
  std::string title = "Intro";
  ImVec2 size;
  driver.frame([&] {
    const ui::Response narrow = chapter_title_field(title, 20);
    size = narrow.size();
  });
  EXPECT_FLOAT_EQ(size.x, 60) << "at least 60 wide";
  driver.frame([&] { size = chapter_title_field(title, 240).size(); });
  EXPECT_FLOAT_EQ(size.x, 240);
  EXPECT_FLOAT_EQ(size.y, 36);
}

}  // namespace
}  // namespace kr::studio

namespace kr::studio {
namespace {

app::EditorState stub_editor(const fs::path& package) {
  session::EditSession session;
  session.package.path = package;
  session.package.project.id = "P1";
  return app::EditorState(std::move(session));
}

TEST(ExportPanelDrawn, GifHasNoAdvancedSection) {
  ui::testing::WidgetDriver driver;
  app::ExportPanelState panel;
  ExportPanelServices services;
  float height = 0;
  const auto body = [&] {
    export_dialog(panel, 1920, 1080, services);
    height = ImGui::GetCursorPosY();
  };
  driver.frame(body);
  const float mp4 = height;
  app::choose_format(panel.settings, kFormatGif);
  driver.frame(body);
  // The rows are the same but for the collapsed "Advanced" header.
  EXPECT_GT(mp4 - height, 18) << mp4 << " against " << height;
  app::choose_format(panel.settings, kFormatMp4);
  driver.frame(body);
  EXPECT_FLOAT_EQ(height, mp4);
}

TEST(ExportPanelDrawn, TheBackdropClosesOnlyTheSettingsView) {
  kr::test::TempFolder temp;
  app::EditorState editor = stub_editor(temp.path() / "Demo.kestrova");
  ui::testing::WidgetDriver driver;
  ExportPanelServices services;
  services.save_share_switch = [](bool) {};
  bool shown = false;
  const auto body = [&] { shown = show_export_panel(editor, std::nullopt, services); };

  driver.frame(body);
  EXPECT_FALSE(shown) << "nothing asked for";
  editor.export_panel.open = true;
  driver.frame(body);
  EXPECT_TRUE(shown);
  EXPECT_EQ(editor.export_panel.project_id, "P1");
  driver.click({640, 400}, body);
  EXPECT_TRUE(editor.export_panel.open) << "a click inside the panel";
  driver.click({4, 4}, body);
  EXPECT_FALSE(editor.export_panel.open) << "a click on the backdrop";
  driver.frame(body);
  EXPECT_FALSE(shown);

  FakeJob job = attach_job(editor.export_panel);
  driver.frame(body);
  driver.click({4, 4}, body);
  EXPECT_TRUE(shown) << "a running export stays";
  EXPECT_FALSE(job.cancel.is_cancelled());
  job.worker.send(finished_with(temp.path() / "Demo.mp4"));
  driver.frame(body);
  driver.click({4, 4}, body);
  EXPECT_TRUE(shown) << "so does a result";
  EXPECT_TRUE(std::holds_alternative<app::ExportDone>(editor.export_panel.outcome));
}

}  // namespace
}  // namespace kr::studio
