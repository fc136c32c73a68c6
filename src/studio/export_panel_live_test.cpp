// The export panel in a real X window over an editor of a real package:
// an export from the settings view through the busy view to the result, with
// its details written by the hosted model; a shared export through the
// upload to its links; and an upload stopped half-way, against the loopback
// backend and share server. Each view is left as a PNG in "screenshots/".

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/testing/scoped_env.hpp"
#include "export/share_links.hpp"
#include "export/share_test_support.hpp"
#include "platform/fake/notifications.hpp"
#include "platform/testing/services.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "studio/export_panel.hpp"
#include "app/frame/share_jobs.hpp"
#include "ui_gallery/gallery.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui::gallery::CapturePage;
using ui::gallery::Page;

constexpr int kSide = 1000;

void write_screenshot(const Page& page) {
  const fs::path folder = fs::current_path() / "screenshots";
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  auto written = ui::gallery::write_page_png(page, folder);
  EXPECT_TRUE(written) << written.error().text();
}

// Whether a page shows more than the window's background: the modal's own
// colours somewhere in its middle.
bool shows_a_panel(const Page& page) {
  const std::uint8_t* corner = page.rgba.data();
  const std::size_t middle = (static_cast<std::size_t>(page.height / 2) * page.width + page.width / 2) * 4;
  return std::memcmp(corner, page.rgba.data() + middle, 3) != 0;
}

// Leaves each page as a PNG for a look and checks that it shows the panel.
void write_and_check(const std::vector<Page>& pages) {
  for (const Page& page : pages) {
    write_screenshot(page);
    EXPECT_TRUE(shows_a_panel(page)) << page.name;
  }
}

struct PanelRun {
  app::testing::EditorApp app;
  export_::testing::ShareServer share;
  app::ShareJobs shares;
  app::ShareServices share_services;
  platform::FakeNotifier notifier;
  ExportPanelServices services;

  PanelRun() {
    app.editor().export_panel = app::open_export_panel_state(app.editor().session.package.project.id);
    services.window_height = kSide;
    share_services.start_worker = export_::spawn_share_worker;
    share_services.save_editor = [](app::EditorState&) {};
    share_services.notifier = &notifier;
  }

  app::EditorState& editor() { return app.editor(); }
  app::ExportPanelState& panel() { return editor().export_panel; }

  // One frame of the editor's part and of the shell's share step.
  void frame() {
    show_export_panel(editor(), std::nullopt, services);
    app::start_share_job(shares, editor(), share_services, {});
    app::poll_share_jobs(shares, &editor(), share_services, app.host);
  }

  // Draws frames until `done` holds (at most two minutes), keeping the last
  // picture taken while `keep` held.
  std::optional<Page> run_until(const CapturePage& capture, const std::string& name,
                                const std::function<bool()>& keep, const std::function<bool()>& done) {
    std::optional<Page> kept;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      const bool keeping = keep();
      Page page = capture(name, kSide, kSide, [&] { frame(); }, 1);
      if (keeping && keep()) kept = std::move(page);
      std::this_thread::sleep_for(10ms);
    }
    return kept;
  }
};

TEST(ExportPanelLive, ExportsThroughTheSettingsBusyAndResultViews) {
  KR_TEST_SERVICES_OR_FAIL(services);
  kr::test::ScopedEnv display("DISPLAY", services.display);
  // The window comes first: the run's private home would hide the X
  // server's authority file. The package opens on a thread of its own, so
  // that its GPU context never meets the window's on one thread.
  std::optional<PanelRun> made;
  std::vector<Page> pages;
  auto drawn = ui::gallery::with_gallery_window("x11", [&](const CapturePage& capture) {
    std::thread([&] { made.emplace(); }).join();
    PanelRun& run = *made;
    // The backend's agent function answers for the hosted model.
    run.share.server.route(
        "POST", "/functions/v1/agent",
        kr::test::Reply::json(
            R"({"content":[{"type":"text","text":"{\"title\":\"A trip by the sea\",\"description\":\"Waves.\",\"tags\":[\"sea\"]}"}],"stop_reason":"end_turn"})"));
    run.panel().open = true;
    run.panel().settings.height = 720;
    pages.push_back(capture("export-settings", kSide, kSide, [&] { run.frame(); }, 4));
    EXPECT_EQ(app::export_panel_view(run.panel()), app::ExportPanelView::Settings);

    app::start_export(run.panel(), run.editor().session, {});
    auto busy = run.run_until(
        capture, "export-busy", [&] { return app::export_panel_view(run.panel()) == app::ExportPanelView::Busy; },
        [&] { return !run.panel().job; });
    ASSERT_TRUE(busy) << "the busy view showed";
    pages.push_back(std::move(*busy));
    ASSERT_EQ(app::export_panel_view(run.panel()), app::ExportPanelView::Result);
    pages.push_back(capture("export-result", kSide, kSide, [&] { run.frame(); }, 3));
  });
  ASSERT_TRUE(drawn) << drawn.error().text();
  ASSERT_TRUE(made);
  PanelRun& run = *made;
  write_and_check(pages);
  const auto& done = std::get<app::ExportDone>(run.panel().outcome);
  EXPECT_TRUE(fs::is_regular_file(done.video)) << done.video;
  // The details were asked of the hosted model, with the backend's key.
  const auto asked = run.share.server.requests_to("/functions/v1/agent");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].header("apikey"), std::string(export_::testing::kBackendKey));
  EXPECT_NE(asked[0].body.find("Project name: "), std::string::npos) << asked[0].body;
  ASSERT_TRUE(run.panel().details);
  EXPECT_TRUE(run.panel().details->from_model);
  EXPECT_EQ(run.panel().details->title, "A trip by the sea");
  EXPECT_EQ(app::details_caption(*run.panel().details), "Details \u00b7 written by AI");
  EXPECT_TRUE(fs::is_regular_file(export_::details_file_path(done.video)));
  EXPECT_EQ(app::export_panel_title(run.panel()), "Export complete");
}

TEST(ExportPanelLive, ASharedExportEndsWithItsLinks) {
  KR_TEST_SERVICES_OR_FAIL(services);
  kr::test::ScopedEnv display("DISPLAY", services.display);
  // The window comes first: the run's private home would hide the X
  // server's authority file. The package opens on a thread of its own, so
  // that its GPU context never meets the window's on one thread.
  std::optional<PanelRun> made;
  std::vector<Page> pages;
  auto drawn = ui::gallery::with_gallery_window("x11", [&](const CapturePage& capture) {
    std::thread([&] { made.emplace(); }).join();
    PanelRun& run = *made;
    run.panel().settings.share_with_export = true;
    run.panel().settings.height = 720;
    app::start_export(run.panel(), run.editor().session, {});
    EXPECT_EQ(app::export_panel_title(run.panel()), "Exporting and sharing\u2026");
    auto uploading = run.run_until(
        capture, "export-uploading", [&] { return !run.panel().job && run.panel().upload_stage.has_value(); },
        [&] { return run.panel().share_result.has_value(); });
    if (uploading) pages.push_back(std::move(*uploading));
    pages.push_back(capture("export-shared", kSide, kSide, [&] { run.frame(); }, 3));
  });
  ASSERT_TRUE(drawn) << drawn.error().text();
  ASSERT_TRUE(made);
  PanelRun& run = *made;
  write_and_check(pages);
  app::ExportPanelState& panel = run.panel();
  ASSERT_TRUE(panel.share_result);
  const auto* links = std::get_if<export_::ShareLinks>(&*panel.share_result);
  ASSERT_TRUE(links) << std::get<export_::ShareFailed>(*panel.share_result).message;
  EXPECT_EQ(links->url, export_::testing::kPageLink);
  EXPECT_EQ(app::export_panel_title(panel), "Exported and shared");
  EXPECT_EQ(app::export_panel_view(panel), app::ExportPanelView::Result);
  EXPECT_EQ(export_::share_link_rows(*links, panel.details ? panel.details->title : "").size(), 4u);
  // The exported H.264 file itself was uploaded.
  const auto steps = run.share.conversation();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "PUT /v/Ab3dE6gH9jK1.mp4"), steps.end());
}

TEST(ExportPanelLive, AStoppedUploadReturnsToTheResultView) {
  KR_TEST_SERVICES_OR_FAIL(services);
  kr::test::ScopedEnv display("DISPLAY", services.display);
  std::optional<PanelRun> made;
  std::vector<Page> pages;
  bool stopped_at_once = false;
  auto drawn = ui::gallery::with_gallery_window("x11", [&](const CapturePage& capture) {
    std::thread([&] { made.emplace(); }).join();
    PanelRun& run = *made;
    // The video's upload never ends by itself.
    run.share.server.route("PUT", "/v/Ab3dE6gH9jK1.mp4", kr::test::Reply{.delay = 120s});
    run.panel().settings.share_with_export = true;
    run.panel().settings.height = 720;
    app::start_export(run.panel(), run.editor().session, {});
    run.run_until(capture, "export-upload-before-stop", [] { return false; },
                  [&] { return run.panel().upload_stage == "Uploading\u2026"; });
    pages.push_back(capture("export-upload-before-stop", kSide, kSide, [&] { run.frame(); }, 1));
    EXPECT_EQ(app::export_panel_view(run.panel()), app::ExportPanelView::Busy) << "the upload view showed";
    // The upload row's "Cancel".
    run.panel().stop_upload = true;
    pages.push_back(capture("export-upload-stopped", kSide, kSide, [&] { run.frame(); }, 1));
    stopped_at_once = app::export_panel_view(run.panel()) == app::ExportPanelView::Result;
    // The worker stops on its own, and its end changes nothing.
    run.run_until(capture, "export-upload-ended", [] { return false; }, [&] { return run.shares.jobs.empty(); });
    pages.push_back(capture("export-upload-ended", kSide, kSide, [&] { run.frame(); }, 2));
  });
  ASSERT_TRUE(drawn) << drawn.error().text();
  ASSERT_TRUE(made);
  PanelRun& run = *made;
  write_and_check(pages);
  EXPECT_TRUE(stopped_at_once) << "the result view came without waiting for the worker";
  app::ExportPanelState& panel = run.panel();
  EXPECT_TRUE(run.shares.jobs.empty()) << "the share job ended";
  EXPECT_EQ(app::export_panel_view(panel), app::ExportPanelView::Result);
  EXPECT_EQ(app::export_panel_title(panel), "Export complete");
  EXPECT_FALSE(panel.share_result);
  const auto& done = std::get<app::ExportDone>(panel.outcome);
  EXPECT_TRUE(fs::is_regular_file(done.video)) << "the export is kept";
  EXPECT_TRUE(run.notifier.shown.empty()) << "a stop asked for is not notified";
}

}  // namespace
}  // namespace kr::studio
