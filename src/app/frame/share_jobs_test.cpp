#include "app/frame/share_jobs.hpp"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/backend_settings.hpp"
#include "platform/fake/notifications.hpp"
#include "app/testing/editor_app_test_support.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Shown = platform::FakeNotifier::Shown;

// The editor with the share step in its frame update; the test itself is
// the share worker: it holds each started job and speaks its messages.
class ShareJobsApp : public ::testing::Test {
 protected:
  ShareJobsApp() {
    ShareServices services;
    services.start_worker = [this](export_::ShareJob job) { workers.push_back(std::move(job)); };
    services.notifier = &notifier;
    shell.app.hooks.share_jobs = share_jobs_step(shares, std::move(services));
  }

  void ask_share(std::optional<fs::path> exported = std::nullopt,
                 std::optional<export_::VideoDetails> details = std::nullopt) {
    shell.editor().share_request = EditorShareRequest{std::move(exported)};
    shell.editor().share_details = std::move(details);
  }
  void send(std::size_t worker, export_::ShareMessage message) { workers.at(worker).sender.send(std::move(message)); }
  void finish(std::size_t worker, export_::ShareResult result) { send(worker, export_::ShareDone{std::move(result)}); }

  testing::EditorApp shell;
  platform::FakeNotifier notifier;
  std::shared_ptr<ShareJobs> shares = std::make_shared<ShareJobs>();
  std::vector<export_::ShareJob> workers;
};

TEST_F(ShareJobsApp, ALinkReachesTheClipboardWithTheNotification) {
  ask_share(std::nullopt, export_::VideoDetails{"Our trip", "Two days.", {"travel"}, false});
  shell.editor().dirty = true;
  shell.frame();
  ASSERT_EQ(workers.size(), 1u);
  EXPECT_EQ(shell.saves, 1);
  EXPECT_EQ(workers[0].package, shell.package);
  EXPECT_EQ(workers[0].details.title, "Our trip");
  EXPECT_EQ(workers[0].details.tags, std::vector<std::string>{"travel"});
  EXPECT_TRUE(std::holds_alternative<export_::ShareRender>(workers[0].source));
  ASSERT_TRUE(workers[0].repaint);
  EXPECT_FALSE(shell.editor().share_request);
  EXPECT_FALSE(shell.editor().share_details);
  EXPECT_EQ(shell.host.repaint_after, 500ms);

  struct Step {
    export_::ShareProgress progress;
    const char* label;
    double fraction;
  };
  for (const Step& step : {Step{{export_::kShareStageRendering, 0.5f}, "Rendering the video\u2026", 0.3},
                           Step{{export_::kShareStageUploading, 0.5f}, "Uploading\u2026", 0.8},
                           Step{{export_::kShareStageUploading, 1.0f}, "Uploading\u2026", 1.0}}) {
    send(0, step.progress);
    shell.frame();
    ASSERT_TRUE(shell.editor().share_progress);
    EXPECT_EQ(shell.editor().share_progress->label, step.label);
    EXPECT_NEAR(shell.editor().share_progress->fraction, step.fraction, 1e-7);
  }

  const export_::ShareLinks links{"https://share.kestrova.test/s/abc", std::nullopt, std::nullopt};
  finish(0, links);
  shell.frame();
  EXPECT_EQ(shell.host.clipboard, links.url);
  EXPECT_EQ(notifier.shown, (std::vector<Shown>{{"Your share link is ready",
                                                 "\u201cOur trip\u201d is uploaded. The link is on your clipboard: "
                                                 "https://share.kestrova.test/s/abc"}}));
  ASSERT_TRUE(shell.editor().notice);
  EXPECT_EQ(shell.editor().notice->text, "Share link copied: https://share.kestrova.test/s/abc");
  ASSERT_TRUE(shell.editor().share_outcome);
  const auto* outcome = std::get_if<export_::ShareLinks>(&*shell.editor().share_outcome);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, links);
  EXPECT_FALSE(shell.editor().share_progress);
  EXPECT_TRUE(shares->jobs.empty());
  EXPECT_EQ(shell.host.repaint_after, std::nullopt);
}

TEST_F(ShareJobsApp, ASecondShareCancelsAndForgetsTheFirst) {
  ask_share();
  shell.frame();
  ask_share(shell.folder / "export.mp4");
  shell.frame();
  ASSERT_EQ(workers.size(), 2u);
  EXPECT_TRUE(workers[0].cancel.is_cancelled());
  EXPECT_FALSE(workers[1].cancel.is_cancelled());
  ASSERT_EQ(shares->jobs.size(), 1u);
  EXPECT_TRUE(shares->jobs[0].from_export);
  ASSERT_TRUE(std::holds_alternative<export_::ShareExisting>(workers[1].source));
  EXPECT_EQ(std::get<export_::ShareExisting>(workers[1].source).video, shell.folder / "export.mp4");
  // Without details the title is the package's name.
  EXPECT_EQ(workers[1].details.title, "Trip");
  EXPECT_EQ(workers[1].details.description, "");

  // The first worker's result reaches nobody.
  finish(0, export_::ShareLinks{"https://share.kestrova.test/s/old", {}, {}});
  finish(1, export_::ShareFailed{"The upload was refused (500). Try sharing again."});
  shell.frame();
  EXPECT_EQ(notifier.shown, (std::vector<Shown>{{"Share link failed",
                                                 "\u201cTrip\u201d: The upload was refused (500). Try sharing again."}}));
  EXPECT_EQ(shell.editor().notice->text, "Share link failed: The upload was refused (500). Try sharing again.");
  EXPECT_EQ(shell.host.clipboard, "");
  EXPECT_TRUE(shares->jobs.empty());
}

TEST_F(ShareJobsApp, ACancelledShareEndsSilently) {
  ask_share();
  shell.frame();
  shell.editor().cancel_share = true;
  shell.frame();
  ASSERT_EQ(workers.size(), 1u);
  EXPECT_TRUE(workers[0].cancel.is_cancelled());
  EXPECT_FALSE(shell.editor().cancel_share);
  EXPECT_EQ(shares->jobs.size(), 1u);  // until the worker has stopped
  finish(0, export_::ShareFailed{"cancelled"});
  shell.frame();
  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_FALSE(shell.editor().notice);
  // The open project learns that its share ended, so that nothing waits for it.
  ASSERT_TRUE(shell.editor().share_outcome);
  EXPECT_EQ(std::get<export_::ShareFailed>(*shell.editor().share_outcome).message, "cancelled");
  EXPECT_TRUE(shares->jobs.empty());
}

TEST_F(ShareJobsApp, AShareEndingAfterTheEditorWasLeftStillNotifies) {
  ask_share(std::nullopt, export_::VideoDetails{"First", "", {}, false});
  shell.frame();
  // Another project opens in the meantime, and is shared too.
  const fs::path other = session::testing::write_package(shell.folder / "Other.kestrova", testing::small_recording());
  shell.open_editor(other);
  ask_share(std::nullopt, export_::VideoDetails{"Second", "", {}, false});
  shell.frame();
  ASSERT_EQ(workers.size(), 2u);
  EXPECT_FALSE(workers[0].cancel.is_cancelled());  // another project's share goes on
  send(0, export_::ShareProgress{export_::kShareStageUploading, 0.25f});
  shell.frame();
  EXPECT_NEAR(shell.editor().share_progress->fraction, 0.0, 1e-7);  // the open project's own share

  finish(0, export_::ShareLinks{"https://share.kestrova.test/s/first", {}, {}});
  shell.frame();
  EXPECT_EQ(shell.host.clipboard, "https://share.kestrova.test/s/first");
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].body,
            "\u201cFirst\u201d is uploaded. The link is on your clipboard: https://share.kestrova.test/s/first");
  EXPECT_FALSE(shell.editor().notice);
  EXPECT_FALSE(shell.editor().share_outcome);

  // On the start picker the second still ends with its own title.
  shell.app.screen = PickerScreen{};
  finish(1, export_::ShareFailed{"The share server sent no link."});
  shell.frame();
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(notifier.shown[1].body, "\u201cSecond\u201d: The share server sent no link.");
}

TEST_F(ShareJobsApp, AWorkerThatVanishesIsReported) {
  ask_share();
  shell.frame();
  send(0, export_::ShareProgress{export_::kShareStageRendering, 0.4f});
  workers.clear();  // the worker's thread ended without its last message
  shell.frame();
  EXPECT_EQ(notifier.shown, (std::vector<Shown>{{"Share link failed", "\u201cTrip\u201d: the share stopped unexpectedly"}}));
  EXPECT_EQ(shell.editor().notice->text, "Share link failed: the share stopped unexpectedly");
  EXPECT_FALSE(shell.editor().share_progress);
  EXPECT_TRUE(shares->jobs.empty());
  EXPECT_EQ(shell.host.repaint_after, std::nullopt);
}

TEST(ShareJobs, TheProgramsWorkerRunsAndItsFailureIsNotified) {
  // The real worker, given an exported video that is not there: it ends at
  // once with its own message, which is notified under the project's title.
  // Without a backend it ends at once too, saying why.
  testing::EditorApp shell;
  platform::FakeNotifier notifier;
  ShareServices services;
  services.notifier = &notifier;
  shell.app.hooks.share_jobs = share_jobs_step(std::make_shared<ShareJobs>(), std::move(services));
  const auto share_until_notified = [&](std::size_t count) {
    shell.editor().share_request = EditorShareRequest{shell.folder / "missing.mp4"};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (notifier.shown.size() < count && std::chrono::steady_clock::now() < deadline) {
      shell.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(notifier.shown.size(), count);
    EXPECT_EQ(notifier.shown.back().title, "Share link failed");
  };
  {
    net::ScopedBackendSettings backend({"https://backend.kestrova.test", "test-anon-key"});
    share_until_notified(1);
    EXPECT_TRUE(notifier.shown[0].body.starts_with("\u201cTrip\u201d: Could not read the exported video: "))
        << notifier.shown[0].body;
    EXPECT_TRUE(shell.editor().notice->text.starts_with("Share link failed: Could not read the exported video: "));
  }
  {
    net::ScopedBackendSettings unconfigured({"https://SUPABASE_PROJECT_REF.supabase.co", "SUPABASE_ANON_KEY"});
    share_until_notified(2);
    EXPECT_EQ(notifier.shown[1].body, "\u201cTrip\u201d: " + std::string(net::kBackendNotConfigured));
    EXPECT_EQ(shell.editor().notice->text, "Share link failed: " + std::string(net::kBackendNotConfigured));
  }
  EXPECT_EQ(shell.saves, 2);
}

}  // namespace
}  // namespace kr::app
